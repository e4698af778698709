#!/usr/bin/env bash
# quarlen side by side with its peers on generated CSV files read from the
# page cache: cat (the copy limit), tr ',' '\t' (not quote-aware), a
# quote-aware mawk script, a C program on libcsv, DuckDB and Polars (from
# npm, run with Node.js on all cores), Miller, and csvkit (on the smallest
# size only: it is slow). Each row is the median of RUNS runs, with the
# tool's peak RSS. quarlen's output must equal the mawk script's on every
# size; the outputs of libcsv, DuckDB and Polars are compared with quarlen's
# and the result noted (a difference there is the peer's). Its goals are
# shown too: time at most twice cat's, at least 3x tr's throughput, at least
# 15x the fastest quote-aware peer, peak RSS under 16 MB and the same on
# every size (they count on the largest size; below it fixed costs weigh more).
#
# usage: bench/quarlen_compare.sh [QUARLEN]   (default build/release/quarlen)
# Environment, beside that of bench/lib.sh (BENCH_PEERS: see there):
#   SIZES  sizes in MB (default "100 1000")
#   SINK   file | null: outputs to a file, or to /dev/null (then unchecked)
# The exit status is 1 when quarlen and the mawk script disagree.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

QUARLEN=$(realpath "${1:-build/release/quarlen}")
SIZES=${SIZES:-"100 1000"}
SINK=${SINK:-file}
[[ -x $QUARLEN ]] || { echo "no quarlen at $QUARLEN (make build first)" >&2; exit 1; }
bench_start

bench_peers_dir "$QUARLEN"
TOOLS="quarlen cat tr mawk"
bench_libcsv_peer && TOOLS="$TOOLS libcsv"
bench_npm_peer DuckDB @duckdb/node-api && TOOLS="$TOOLS DuckDB"
bench_npm_peer Polars nodejs-polars && TOOLS="$TOOLS Polars"
bench_peer mlr miller && TOOLS="$TOOLS Miller"
bench_peer csvformat csvkit && TOOLS="$TOOLS csvkit"

source "$(dirname "$0")/quote_data.sh"  # make_input

# The quote-aware mawk peer: the fields outside quotes are the odd ones
# when splitting on the quote; their commas become tabs, the quotes go.
MAWK_SCRIPT='BEGIN { FS = "\""; OFS = ""; RS = "\r?\n"; ORS = "\r\n" }
NF > 0 { for (i = 1; i <= NF; i += 2) gsub(/,/, "\t", $i); $1 = $1; print }'

run_tool() {  # tool input output
  case $1 in
    quarlen) bench_once "$QUARLEN" "$2" "$3" ;;
    cat) bench_once cat "$2" >"$3" ;;
    tr) bench_once tr ',' '\t' <"$2" >"$3" ;;
    mawk) bench_once mawk "$MAWK_SCRIPT" "$2" >"$3" ;;
    # Headerless in and out, so every line is converted alike.
    Miller) bench_once mlr --icsv --otsv --implicit-csv-header --headerless-tsv-output \
      cat "$2" >"$3" ;;
    csvkit) bench_once csvformat -T "$2" >"$3" ;;
    libcsv) bench_once "$BENCH_PEERS/libcsv_to_tsv" "$2" "$3" ;;
    DuckDB) bench_once node "$BENCH_PEERS/duckdb_csv_to_tsv.mjs" "$2" "$3" ;;
    Polars) bench_once node "$BENCH_PEERS/polars_csv_to_tsv.js" "$2" "$3" ;;
  esac
}

clear_output() { [[ $OUT == /dev/null ]] || rm -f "$OUT"; }

goal() {  # description condition
  local status=ok
  mawk "BEGIN { exit !($2) }" || status=miss
  ((largest)) || [[ $status == ok ]] || status="miss (not counted below the largest size)"
  bench_check goal "$status" "$1"
}

status=0
smallest=${SIZES%% *}
declare -A RSS_OF
for mb in $SIZES; do
  # The label names the case's conditions: the file's size, read from the
  # page cache.
  size="$mb MB"
  ((mb % 1000)) || size="$((mb / 1000)) GB"
  label="$size, cached"
  largest=0
  [[ $mb == "${SIZES##* }" ]] && largest=1
  input=$BENCH_TMP/quotes_${mb}MB.csv
  make_input "$input" "$mb"
  bytes=$(stat -c %s "$input")
  cat "$input" >/dev/null
  cat "$input" >/dev/null  # warm the page cache
  echo "== quarlen and peers on $size ($bytes bytes, in the page cache), median of $RUNS"
  declare -A SECS=()
  for tool in $TOOLS; do
    [[ $tool == csvkit && $mb != "$smallest" ]] && continue
    OUT=/dev/null
    [[ $SINK == null ]] || OUT=$BENCH_TMP/out.$tool
    role=peer
    [[ $tool == quarlen ]] && role=ours
    bench_median clear_output run_tool "$tool" "$input" "$OUT"
    bench_row csv "$label" "$(bench_name "$tool")" "$role" "$bytes" bytes
    SECS[$tool]=$BENCH_S
    [[ $tool == quarlen ]] && RSS_OF[$mb]=$BENCH_KB
    # Only quarlen's and the mawk script's outputs are kept, for the check;
    # the outputs of the peers that write the same bytes are compared now.
    if [[ $SINK != null && $tool =~ ^(libcsv|DuckDB|Polars)$ ]]; then
      same=same
      cmp -s "$BENCH_TMP/out.quarlen" "$OUT" || same=differs
      bench_check check "$same" "$tool's output beside quarlen's on $label"
    fi
    [[ $tool == quarlen || $tool == mawk ]] || clear_output
  done
  if [[ $SINK != null ]]; then
    same=same
    cmp -s "$BENCH_TMP/out.quarlen" "$BENCH_TMP/out.mawk" || { same=DIFFER; status=1; }
    bench_check check "$same" "quarlen's output beside the quote-aware mawk script's on $label"
    rm -f "$BENCH_TMP/out.quarlen" "$BENCH_TMP/out.mawk"
  fi
  q=${SECS[quarlen]}
  goal "quarlen's time at most 2x cat's on $label" "$q <= 2 * ${SECS[cat]}"
  goal "quarlen at least 3x tr's throughput on $label" "${SECS[tr]} >= 3 * $q"
  peer=mawk
  for other in libcsv DuckDB Polars Miller; do
    [[ -n ${SECS[$other]:-} ]] && mawk "BEGIN { exit !(${SECS[$other]} < ${SECS[$peer]}) }" &&
      peer=$other
  done
  goal "quarlen at least 15x the fastest quote-aware peer ($peer) on $label" \
    "${SECS[$peer]} >= 15 * $q"
  # The strongest of the columnar engines, timed in the same run.
  strongest=""
  for other in DuckDB Polars; do
    [[ -n ${SECS[$other]:-} ]] || continue
    [[ -z $strongest ]] || mawk "BEGIN { exit !(${SECS[$other]} < ${SECS[$strongest]}) }" &&
      strongest=$other
  done
  [[ -z $strongest ]] ||
    goal "quarlen at least 3x the stronger of DuckDB and Polars ($strongest) on $label" \
      "${SECS[$strongest]} >= 3 * $q"
  goal "quarlen's peak RSS under 16 MB on $label" "${RSS_OF[$mb]} < 16384"
  unset SECS
  rm -f "$input"
done

if [[ $(wc -w <<<"$SIZES") -gt 1 ]]; then
  min=$(printf '%s\n' "${RSS_OF[@]}" | sort -n | head -1)
  max=$(printf '%s\n' "${RSS_OF[@]}" | sort -n | tail -1)
  largest=1
  goal "quarlen's peak RSS the same on every size ($min to $max KB)" "$max - $min <= 1024"
fi
exit $status
