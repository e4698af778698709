#!/usr/bin/env bash
# quarlen beside the plain copy of the same file: cat, dd bs=256k (reads
# and writes in blocks, half the size of quarlen's) and a dd that only
# writes as many bytes as quarlen writes (from /dev/zero: the floor of any
# conversion), on generated CSV files read from the page cache, each
# writing a new file.
# The tools take turns run after run (RUNS rounds), so that a change in the
# machine's load meets them all alike, and each round's times are compared
# with cat's of the same round. Each row holds the median wall time of its
# runs, the best and the worst, the median user and system time, the peak
# RSS, the threads the tool ran on (the most seen in a run of its own,
# untimed) and the ratio to cat's time: the median of the rounds' ratios and
# their range. "quarlen, one core" is quarlen held to one processor
# (taskset), which takes its single-threaded way. The two must write the
# same bytes. The goals: quarlen's time at most 0.8 of cat's on 1 GB and
# more and at most cat's on 100 MB, at most 1.15 of the write alone, its
# peak RSS under 16 MB on every size.
#
# usage: bench/quarlen_copy.sh [QUARLEN]   (default build/release/quarlen)
# Environment, beside that of bench/lib.sh:
#   SIZES  sizes in MB (default "100 1000 4000")
# The exit status is 1 when the two ways of quarlen write different bytes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

QUARLEN=$(realpath "${1:-build/release/quarlen}")
SIZES=${SIZES:-"100 1000 4000"}
[[ -x $QUARLEN ]] || { echo "no quarlen at $QUARLEN (make build first)" >&2; exit 1; }
command -v taskset >/dev/null || { echo "taskset (util-linux) is needed" >&2; exit 1; }
bench_start
source "$(dirname "$0")/quote_data.sh"  # make_cached_input

TOOLS=("quarlen" "quarlen, one core" "cat" "dd bs=256k" "write alone")
# The first processor this script may run on.
ONE_CORE=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')

# Sets CMD (the command line) and STDOUT (where its standard output goes)
# for TOOL copying INPUT to OUTPUT.
copy_command() {  # tool input output
  STDOUT=/dev/null
  case $1 in
    quarlen) CMD=("$QUARLEN" "$2" "$3") ;;
    "quarlen, one core") CMD=(taskset -c "$ONE_CORE" "$QUARLEN" "$2" "$3") ;;
    cat) CMD=(cat "$2"); STDOUT=$3 ;;
    "dd bs=256k") CMD=(dd if="$2" of="$3" bs=256k status=none) ;;
    "write alone")
      CMD=(dd if=/dev/zero of="$3" bs=256k count="$OUT_BYTES" iflag=count_bytes status=none) ;;
  esac
}

# One timed run: appends the wall nanoseconds, user and system seconds to
# the tool's lists and keeps its largest peak RSS.
copy_once() {  # tool input output
  local start end
  copy_command "$@"
  rm -f "$3"
  start=$(date +%s%N)
  /usr/bin/time -f '%U %S %M' -o "$BENCH_TMP/times" "${CMD[@]}" >"$STDOUT" ||
    { echo "failed: ${CMD[*]}" >&2; exit 1; }
  end=$(date +%s%N)
  read -r user sys kb < <(tail -1 "$BENCH_TMP/times")
  WALL[$1]+=" $((end - start))"
  USER[$1]+=" $user"
  SYS[$1]+=" $sys"
  ((kb > ${KB[$1]:-0})) && KB[$1]=$kb
  return 0
}

# The most threads seen in the tool's process during one run (polled
# without starting a process, so the polls keep up).
copy_threads() {  # tool input output
  local pid most=0 tasks
  copy_command "$@"
  rm -f "$3"
  "${CMD[@]}" >"$STDOUT" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    tasks=(/proc/"$pid"/task/*)
    ((${#tasks[@]} > most)) && most=${#tasks[@]}
  done
  wait "$pid"
  rm -f "$3"
  echo "$most"
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | mawk '{ v[NR] = $1 }
  END { printf "%.4f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

status=0
for mb in $SIZES; do
  label="$mb MB"
  ((mb % 1000)) || label="$((mb / 1000)) GB"
  input=$BENCH_TMP/copy_${mb}MB.csv
  make_cached_input "$input" "$mb"
  bytes=$(stat -c %s "$input")
  echo "== quarlen beside the copy on $label ($bytes bytes), $RUNS rounds, load $(cut -d' ' -f1 /proc/loadavg)"
  declare -A WALL=() USER=() SYS=() KB=() THREADS=()
  # The first round keeps both of quarlen's outputs for the check; the
  # write alone writes as many bytes as they hold.
  copy_once quarlen "$input" "$BENCH_TMP/out.quarlen"
  copy_once "quarlen, one core" "$input" "$BENCH_TMP/out.one"
  OUT_BYTES=$(stat -c %s "$BENCH_TMP/out.quarlen")
  same=same
  cmp -s "$BENCH_TMP/out.quarlen" "$BENCH_TMP/out.one" || { same=DIFFER; status=1; }
  bench_check check "$same" "quarlen's output on every core beside its output on one core on $label"
  rm -f "$BENCH_TMP/out.quarlen" "$BENCH_TMP/out.one"
  for tool in cat "dd bs=256k" "write alone"; do copy_once "$tool" "$input" "$BENCH_TMP/out"; done
  rm -f "$BENCH_TMP/out"
  for ((run = 1; run < RUNS; run++)); do
    for tool in "${TOOLS[@]}"; do copy_once "$tool" "$input" "$BENCH_TMP/out"; done
    rm -f "$BENCH_TMP/out"
  done
  for tool in "${TOOLS[@]}"; do THREADS[$tool]=$(copy_threads "$tool" "$input" "$BENCH_TMP/out"); done
  declare -A SECS=() RATIO=()
  for tool in "${TOOLS[@]}"; do
    SECS[$tool]=$(median <<<"${WALL[$tool]}" | mawk '{ printf "%.4f", $1 / 1e9 }')
    read -r best worst < <(tr ' ' '\n' <<<"${WALL[$tool]}" | sed '/^$/d' | sort -g |
      mawk 'NR == 1 { b = $1 } { w = $1 } END { printf "%.4f %.4f\n", b / 1e9, w / 1e9 }')
    # The ratio to cat's time of the same round, run by run.
    read -r ratio low high < <(paste <(tr ' ' '\n' <<<"${WALL[$tool]}" | sed '/^$/d') \
      <(tr ' ' '\n' <<<"${WALL[cat]}" | sed '/^$/d') | mawk '{ print $1 / $2 }' | sort -g |
      mawk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.3f %.3f %.3f\n", m, v[1], v[NR] }')
    RATIO[$tool]=$ratio
    user=$(median <<<"${USER[$tool]}")
    sys=$(median <<<"${SYS[$tool]}")
    mawk -v t="$tool" -v s="${SECS[$tool]}" -v b="$best" -v w="$worst" -v u="$user" -v y="$sys" \
      -v k="${KB[$tool]}" -v n="${THREADS[$tool]}" -v a="$bytes" -v r="$ratio" -v l="$low" \
      -v h="$high" 'BEGIN {
      printf "  %-18s %7.3f s (%6.3f to %6.3f s) %7.1f MB/s  user %6.3f s  sys %6.3f s %6.1f MB peak RSS  %d thread%s  / cat %.2f (%.2f to %.2f)\n",
        t, s, b, w, a / 1e6 / s, u, y, k / 1024, n, n == 1 ? "" : "s", r, l, h }'
    [[ -z ${BENCH_RESULTS:-} ]] ||
      printf 'copy\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$label" "$tool" \
        "${SECS[$tool]}" "$best" "$user" "$sys" "${KB[$tool]}" "${THREADS[$tool]}" "$bytes" \
        "$worst" "$ratio" "$low" "$high" >>"$BENCH_RESULTS"
  done
  # Goals on the medians of the rounds' ratios.
  goal_ratio() {  # limit value text
    local verdict=ok
    mawk -v r="$2" -v l="$1" 'BEGIN { exit !(r <= l) }' || verdict=miss
    bench_check goal "$verdict" "$3"
  }
  if ((mb >= 1000)); then
    goal_ratio 0.8 "${RATIO[quarlen]}" "quarlen's time at most 0.8 of cat's on $label (median of the rounds: ${RATIO[quarlen]})"
  else
    goal_ratio 1 "${RATIO[quarlen]}" "quarlen's time at most cat's on $label (median of the rounds: ${RATIO[quarlen]})"
  fi
  write=$(paste <(tr ' ' '\n' <<<"${WALL[quarlen]}" | sed '/^$/d') \
    <(tr ' ' '\n' <<<"${WALL[write alone]}" | sed '/^$/d') | mawk '{ print $1 / $2 }' | median)
  goal_ratio 1.15 "$write" "quarlen's time at most 1.15 of the write alone on $label (median of the rounds: $(printf '%.3f' "$write"))"
  verdict=ok
  ((KB[quarlen] < 16384 && KB["quarlen, one core"] < 16384)) || verdict=miss
  bench_check goal "$verdict" "quarlen's peak RSS under 16 MB beside the copy on $label"
  unset WALL USER SYS KB THREADS SECS RATIO
  rm -f "$input"
done
exit $status
