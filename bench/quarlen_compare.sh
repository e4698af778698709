#!/usr/bin/env bash
# quarlen side by side with its peers on large CSV files from the page cache.
#
#   bench/quarlen_compare.sh            # 100 MB and 1 GB, output to files
#   SINK=null bench/quarlen_compare.sh  # output to /dev/null instead
#
# Environment:
#   QUARLEN   the program to time (default: built Release in build/quarlen_bench)
#   DATA_DIR  where the inputs and outputs go (default build/quarlen_bench_data;
#             generated files stay out of git under build/)
#   SIZES     sizes in MB (default "100 1000")
#   RUNS      timed runs per tool and size, the best one counts (default 3)
#   SINK      file | null: outputs to a file in DATA_DIR, or to /dev/null
#
# Tools: cat (the copy limit), tr ',' '\t' (not quote-aware), Miller (mlr,
# installed with apt-get when missing and possible, else skipped), a
# quote-aware mawk script, and quarlen. Reports MB/s, ratios, and the peak
# RSS of each tool (/usr/bin/time -f %M), and checks quarlen's targets:
# time at most twice cat's, at least 3x tr's throughput, at least 15x the
# fastest quote-aware peer, peak RSS under 16 MB and the same on every size.
# The exit status is 0 when the targets hold on the largest size.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DATA_DIR=${DATA_DIR:-$ROOT/build/quarlen_bench_data}
SIZES=${SIZES:-"100 1000"}
RUNS=${RUNS:-3}
SINK=${SINK:-file}
mkdir -p "$DATA_DIR"

if [[ -z "${QUARLEN:-}" ]]; then
  cmake -S "$ROOT" -B "$ROOT/build/quarlen_bench" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=OFF >/dev/null
  ninja -C "$ROOT/build/quarlen_bench" quarlen >/dev/null
  QUARLEN=$ROOT/build/quarlen_bench/quarlen
fi

if ! command -v mlr >/dev/null 2>&1; then
  if [[ $(id -u) == 0 ]]; then
    apt-get install -y miller >/dev/null 2>&1 || true
  elif command -v sudo >/dev/null 2>&1; then
    sudo -n apt-get install -y miller >/dev/null 2>&1 || true
  fi
fi
HAVE_MLR=0
command -v mlr >/dev/null 2>&1 && HAVE_MLR=1
HAVE_MAWK=0
command -v mawk >/dev/null 2>&1 && HAVE_MAWK=1

# Quote lines, CR LF ended: a quoted name with a comma, a date, a quoted
# price with a thousands comma, more prices and a volume. A 1 MB piece is
# made once and repeated up to the size.
make_input() {
  local file=$1 mb=$2
  [[ -s $file && $(stat -c %s "$file") -ge $((mb * 1000000)) ]] && return
  local piece=$DATA_DIR/piece.csv
  if [[ ! -s $piece ]]; then
    mawk 'BEGIN {
      srand(7); ORS = "\r\n";
      while (n < 1000000) {
        line = sprintf("\"ACME %d, Inc.\",2026-12-%02d,\"%d,%03d.%02d\",%d.%d,%d.125,%d.5,%d",
                       int(rand() * 1000), 1 + int(rand() * 28), int(rand() * 99),
                       int(rand() * 1000), int(rand() * 100), int(rand() * 500),
                       int(rand() * 10), int(rand() * 700), int(rand() * 300),
                       int(rand() * 9999999));
        print line; n += length(line) + 2
      } }' >"$piece"
  fi
  local piece_size
  piece_size=$(stat -c %s "$piece")
  : >"$file"
  local count=$(((mb * 1000000 + piece_size - 1) / piece_size))
  for ((i = 0; i < count; i++)); do cat "$piece"; done >>"$file"
}

# The quote-aware mawk peer: the fields outside quotes are the odd ones
# when splitting on the quote; their commas become tabs, the quotes go.
MAWK_SCRIPT='BEGIN { FS = "\""; OFS = ""; RS = "\r?\n"; ORS = "\r\n" }
NF > 0 { for (i = 1; i <= NF; i += 2) gsub(/,/, "\t", $i); $1 = $1; print }'

out_path() {
  if [[ $SINK == null ]]; then echo /dev/null; else echo "$DATA_DIR/out.$1"; fi
}

# Runs one tool under /usr/bin/time, which notes its peak RSS in $DATA_DIR/rss.
run_tool() {  # name input output
  local timed=(/usr/bin/time -f %M -o "$DATA_DIR/rss")
  case $1 in
    cat) "${timed[@]}" cat "$2" >"$3" ;;
    tr) "${timed[@]}" tr ',' '\t' <"$2" >"$3" ;;
    mlr) "${timed[@]}" mlr --icsv --otsv --implicit-csv-header --headerless-tsv-output \
      cat "$2" >"$3" ;;
    mawk) "${timed[@]}" mawk "$MAWK_SCRIPT" "$2" >"$3" ;;
    quarlen) "${timed[@]}" "$QUARLEN" "$2" "$3" ;;
  esac
}

# Best elapsed seconds of RUNS runs, and the peak RSS in KB of the best run.
time_tool() {  # name input -> "seconds rss_kb"
  local name=$1 input=$2 out best="" best_rss=0 runs=$RUNS
  out=$(out_path "$name")
  # The slow peers on the big file: one run is plenty.
  if [[ ($name == mlr || $name == mawk) && $(stat -c %s "$input") -gt 200000000 ]]; then
    runs=1
  fi
  for ((r = 0; r < runs; r++)); do
    [[ $out != /dev/null ]] && rm -f "$out"
    local start end rss
    start=$(date +%s%N)
    run_tool "$name" "$input" "$out"
    end=$(date +%s%N)
    rss=$(tail -1 "$DATA_DIR/rss")
    local secs
    secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
    if [[ -z $best ]] || awk -v s="$secs" -v b="$best" 'BEGIN { exit !(s < b) }'; then
      best=$secs
      best_rss=$rss
    fi
  done
  [[ $out != /dev/null ]] && rm -f "$out"
  echo "$best $best_rss"
}

echo "quarlen: $QUARLEN"
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)," \
  "load $(cut -d' ' -f1-3 /proc/loadavg); output to $SINK"
TOOLS="cat tr"
((HAVE_MLR)) && TOOLS="$TOOLS mlr" || echo "mlr: not installed, skipped"
((HAVE_MAWK)) && TOOLS="$TOOLS mawk" || echo "mawk: not installed, skipped"
TOOLS="$TOOLS quarlen"

status=0
declare -A RSS_OF
for mb in $SIZES; do
  input=$DATA_DIR/quotes_${mb}MB.csv
  make_input "$input" "$mb"
  bytes=$(stat -c %s "$input")
  cat "$input" >/dev/null
  cat "$input" >/dev/null  # warm the page cache

  # The quote-aware peers must agree with quarlen on this data.
  if ((HAVE_MAWK)) && [[ $mb == "${SIZES%% *}" ]]; then
    "$QUARLEN" "$input" "$DATA_DIR/check.quarlen"
    mawk "$MAWK_SCRIPT" "$input" >"$DATA_DIR/check.mawk"
    if cmp -s "$DATA_DIR/check.quarlen" "$DATA_DIR/check.mawk"; then
      echo "check: quarlen and mawk give the same bytes on ${mb} MB"
    else
      echo "check: quarlen and mawk DIFFER on ${mb} MB"
      status=1
    fi
    rm -f "$DATA_DIR/check.quarlen" "$DATA_DIR/check.mawk"
  fi

  echo
  printf '%s MB input (%d bytes), best of %d\n' "$mb" "$bytes" "$RUNS"
  printf '%-8s %9s %10s %11s\n' tool seconds MB/s "peak RSS"
  declare -A SECS=()
  for tool in $TOOLS; do
    read -r secs rss < <(time_tool "$tool" "$input")
    SECS[$tool]=$secs
    [[ $tool == quarlen ]] && RSS_OF[$mb]=$rss
    printf '%-8s %9.3f %10.0f %8.1f MB\n' "$tool" "$secs" \
      "$(awk -v b="$bytes" -v s="$secs" 'BEGIN { print b / 1e6 / s }')" \
      "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
  done
  q=${SECS[quarlen]}
  echo "ratios (time of the tool / time of quarlen):"
  for tool in $TOOLS; do
    [[ $tool == quarlen ]] && continue
    awk -v t="${SECS[$tool]}" -v q="$q" -v n="$tool" 'BEGIN { printf "  %-6s %7.2f\n", n, t / q }'
  done
  # The targets hold for the largest file; on smaller ones the fixed costs
  # of a run weigh more, and a miss there is shown but not counted.
  largest=0
  [[ $mb == "${SIZES##* }" ]] && largest=1
  check() {  # description condition
    if awk "BEGIN { exit !($2) }"; then
      echo "  ok:   $1"
    elif ((largest)); then
      echo "  MISS: $1"
      status=1
    else
      echo "  miss: $1 (not counted below the largest size)"
    fi
  }
  echo "targets on ${mb} MB:"
  check "quarlen time <= 2x cat's" "$q <= 2 * ${SECS[cat]}"
  check "quarlen >= 3x tr's throughput" "${SECS[tr]} >= 3 * $q"
  peer=""
  for p in mlr mawk; do
    [[ -n ${SECS[$p]:-} ]] || continue
    if [[ -z $peer ]] || awk -v a="${SECS[$p]}" -v b="${SECS[$peer]}" 'BEGIN { exit !(a < b) }'; then
      peer=$p
    fi
  done
  if [[ -n $peer ]]; then
    check "quarlen >= 15x the fastest quote-aware peer ($peer)" "${SECS[$peer]} >= 15 * $q"
  fi
  check "quarlen peak RSS < 16 MB" "${RSS_OF[$mb]} < 16384"
  unset SECS
done

if [[ $(wc -w <<<"$SIZES") -gt 1 ]]; then
  min=999999999 max=0
  for mb in $SIZES; do
    ((RSS_OF[$mb] < min)) && min=${RSS_OF[$mb]}
    ((RSS_OF[$mb] > max)) && max=${RSS_OF[$mb]}
  done
  echo
  if ((max - min <= 1024)); then
    echo "ok:   quarlen peak RSS flat across sizes ($min to $max KB)"
  else
    echo "MISS: quarlen peak RSS grows with the size ($min to $max KB)"
    status=1
  fi
fi
exit $status
