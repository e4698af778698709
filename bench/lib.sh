# Shared by the whole-program benchmarks (sourced from bash): getting the
# peer tools, timing a run several times, and noting the results.
#
# Environment:
#   RUNS           timed runs of each row; the median counts (default 3)
#   PAIRED_RUNS    rounds of the rows that a goal compares (bench_rounds):
#                  7, or RUNS when that is more, or 1 when RUNS is 1
#   BENCH_INSTALL  1: a missing peer is installed with apt-get, as root or
#                  through sudo -n, when possible (default); 0: it is skipped
#   BENCH_RESULTS  file that the rows, checks and notes are appended to, one
#                  tab-separated line each (unset: console only)
#   BENCH_TMP      folder for the timing files (set by bench_start)

RUNS=${RUNS:-3}
if [[ -z ${PAIRED_RUNS:-} ]]; then
  PAIRED_RUNS=7
  ((RUNS > PAIRED_RUNS)) && PAIRED_RUNS=$RUNS
  ((RUNS == 1)) && PAIRED_RUNS=1
fi

# Makes the folder for the timing files and removes it at the end, with
# whatever the script put in it. The script's own data goes there too.
bench_start() {
  BENCH_TMP=$(mktemp -d "${TMPDIR:-/tmp}/bench.XXXXXX")
  trap 'rm -rf "$BENCH_TMP"' EXIT
  [[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }
  command -v mawk >/dev/null || { echo "mawk is needed to make the data" >&2; exit 1; }
}

# Installs Debian packages when allowed; fails when that cannot be done.
bench_install() {
  [[ ${BENCH_INSTALL:-1} == 1 ]] || return 1
  local sudo=()
  if [[ $(id -u) != 0 ]]; then
    sudo -n true 2>/dev/null || return 1
    sudo=(sudo -n)
  fi
  echo "installing: $*" >&2
  "${sudo[@]}" apt-get update -qq >/dev/null 2>&1 || true
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$@" >/dev/null 2>&1
}

# True when COMMAND is there, installing PACKAGE first when it is missing;
# a peer that cannot be had is skipped with a note.
bench_peer() {  # command package
  command -v "$1" >/dev/null 2>&1 && return 0
  bench_install "$2" && command -v "$1" >/dev/null 2>&1 && return 0
  bench_note "$1 (Debian package $2) is not installed: its rows are skipped"
  return 1
}

bench_note() {
  echo "note: $*" >&2
  [[ -z ${BENCH_RESULTS:-} ]] || printf 'note\t%s\n' "$*" >>"$BENCH_RESULTS"
}

# KIND is check (an output beside its reference: STATUS same or DIFFER) or
# goal (a speed or memory goal, shown only: STATUS ok or miss).
bench_check() {  # kind status text
  echo "$1: $2: $3"
  [[ -z ${BENCH_RESULTS:-} ]] || printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$BENCH_RESULTS"
}

# Runs COMMAND once under GNU time; sets BENCH_NS (elapsed nanoseconds)
# and BENCH_KB (its peak RSS, the largest of the processes it waited for).
# The caller's redirections apply to the command.
bench_once() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$BENCH_TMP/rss" "$@" || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  BENCH_NS=$((end - start))
  BENCH_KB=$(tail -1 "$BENCH_TMP/rss")
}

# The median of nanosecond figures, in seconds.
bench_median_of() {  # ns...
  printf '%s\n' "$@" | sort -n | mawk '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.4f", m / 1e9 }'
}

# Sets BENCH_S to the median of nanosecond figures in seconds, and
# BENCH_BEST and BENCH_WORST to the least and the most.
bench_spread_of() {  # ns...
  BENCH_S=$(bench_median_of "$@")
  read -r BENCH_BEST BENCH_WORST < <(printf '%s\n' "$@" | sort -n |
    mawk 'NR == 1 { b = $1 } { w = $1 } END { printf "%.4f %.4f\n", b / 1e9, w / 1e9 }')
}

# Calls PREPARE and then RUNNER (which sets BENCH_NS and BENCH_KB) RUNS
# times; sets BENCH_S to the median seconds and BENCH_KB to the largest
# peak RSS of the runs. Only the runner is timed.
bench_median() {  # prepare runner [args...]
  local prepare=$1 times=() kb=0 run
  shift
  for ((run = 0; run < RUNS; run++)); do
    $prepare
    "$@"
    times+=("$BENCH_NS")
    ((BENCH_KB > kb)) && kb=$BENCH_KB
  done
  bench_spread_of "${times[@]}"
  BENCH_KB=$kb
}

# The cases that a goal compares are timed in turns, one run of each in
# every round, PAIRED_RUNS rounds (ROUNDS=N before the call: N): a machine
# whose speed drifts over minutes then weighs on all of them alike, as it
# cannot on rows timed one after the other, and each round's runs can be
# compared with each other (bench_ratio). Each CASE is a function: `CASE
# prepare` readies its folder, `CASE run` times one run (setting BENCH_NS
# and BENCH_KB). bench_take gives a case's figures afterwards, until the
# case is timed again.
declare -gA BENCH_ROUND_NS=() BENCH_ROUND_KB=()
bench_rounds() {  # case...
  local case run rounds=${ROUNDS:-$PAIRED_RUNS}
  for case in "$@"; do unset "BENCH_ROUND_NS[$case]" "BENCH_ROUND_KB[$case]"; done
  for ((run = 0; run < rounds; run++)); do
    for case in "$@"; do
      "$case" prepare
      "$case" run
      BENCH_ROUND_NS[$case]+="$BENCH_NS "
      if ((BENCH_KB > ${BENCH_ROUND_KB[$case]:-0})); then BENCH_ROUND_KB[$case]=$BENCH_KB; fi
    done
  done
}

# Sets BENCH_S (median seconds), BENCH_BEST and BENCH_WORST (the least
# and the most) and BENCH_KB (largest peak RSS) of CASE from its rounds.
bench_take() {  # case
  # shellcheck disable=SC2086  # the rounds' figures, a word each
  bench_spread_of ${BENCH_ROUND_NS[$1]}
  BENCH_KB=${BENCH_ROUND_KB[$1]}
}

# Sets BENCH_RATIO to the median over the rounds of CASE's time over
# OTHER's time in the same round, and BENCH_RATIO_LOW and BENCH_RATIO_HIGH
# to the least and the most of them: two cases timed in the same rounds.
bench_ratio() {  # case other
  read -r BENCH_RATIO BENCH_RATIO_LOW BENCH_RATIO_HIGH < <(
    mawk -v a="${BENCH_ROUND_NS[$1]}" -v b="${BENCH_ROUND_NS[$2]}" 'BEGIN {
      n = split(a, x, " "); split(b, y, " ")
      for (i = 1; i <= n; i++) r[i] = x[i] / y[i]
      for (i = 2; i <= n; i++) for (j = i; j > 1 && r[j] < r[j - 1]; j--) { t = r[j]; r[j] = r[j - 1]; r[j - 1] = t }
      m = n % 2 ? r[(n + 1) / 2] : (r[n / 2] + r[n / 2 + 1]) / 2
      printf "%.3f %.3f %.3f\n", m, r[1], r[n] }')
}

# The tool's name in the report: the tools that run on all cores say so.
bench_name() {  # tool
  case $1 in DuckDB | Polars) echo "$1, all cores" ;; *) echo "$1" ;; esac
}

# Notes a timed row: SECTION groups the rows of one table, SIZE is the
# input's label, ROLE is ours (what the peers of the group are held to) or
# peer, AMOUNT the bytes or records handled (UNIT says which).
bench_row() {  # section size tool role amount unit
  mawk -v s="$BENCH_S" -v k="$BENCH_KB" -v a="$5" -v u="$6" -v name="$3" 'BEGIN {
    rate = u == "bytes" ? sprintf("%8.1f MB/s", a / 1e6 / s) : sprintf("%8.3f M records/s", a / 1e6 / s)
    printf "  %-10s %9.3f s %s %8.1f MB peak RSS\n", name, s, rate, k / 1024 }'
  [[ -z ${BENCH_RESULTS:-} ]] ||
    printf 'row\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$BENCH_S" "$BENCH_KB" \
      "$5" "$6" "$BENCH_BEST" "$BENCH_WORST" >>"$BENCH_RESULTS"
}

# The peers that are not Debian commands live in a folder of the build tree
# (BENCH_PEERS, default: a folder bench-peers beside the program measured):
# DuckDB and Polars from npm at the versions of bench/peers/package.json,
# run by the scripts of bench/peers with the machine's Node.js, and the C
# program on libcsv. Each is made when missing and installing is allowed;
# one that cannot be had is skipped with a note.
bench_peers_dir() {  # program
  BENCH_PEERS=${BENCH_PEERS:-$(dirname "$1")/bench-peers}
  mkdir -p "$BENCH_PEERS"
  cp "$(dirname "${BASH_SOURCE[0]}")"/peers/*.js "$(dirname "${BASH_SOURCE[0]}")"/peers/*.mjs \
    "$BENCH_PEERS"/
}

# Installs the npm packages of bench/peers/package.json into BENCH_PEERS
# when allowed and not yet there (one try a run); fails when they are not.
bench_npm_install() {
  [[ -d $BENCH_PEERS/node_modules/@duckdb/node-api && -d $BENCH_PEERS/node_modules/nodejs-polars ]] &&
    cmp -s "$(dirname "${BASH_SOURCE[0]}")/peers/package.json" "$BENCH_PEERS/package.json" && return 0
  [[ ${BENCH_INSTALL:-1} == 1 && -z ${BENCH_NPM_TRIED:-} ]] || return 1
  BENCH_NPM_TRIED=1
  command -v npm >/dev/null 2>&1 || return 1
  cp "$(dirname "${BASH_SOURCE[0]}")/peers/package.json" "$BENCH_PEERS/"
  echo "installing into $BENCH_PEERS: the npm packages of bench/peers/package.json" >&2
  (cd "$BENCH_PEERS" && timeout 600 npm install --no-audit --no-fund --loglevel=error) >&2
}

# True when the npm package loads in BENCH_PEERS (installed first when
# allowed); a peer that cannot be loaded is skipped with a note.
bench_npm_peer() {  # name package
  local load="require('$2')"
  if command -v node >/dev/null 2>&1; then
    bench_npm_install || true
    (cd "$BENCH_PEERS" && node -e "$load") >/dev/null 2>&1 && return 0
  fi
  bench_note "$1 (npm package $2 of bench/peers/package.json, with Node.js) cannot be loaded from the build's bench-peers folder: its rows are skipped"
  return 1
}

# True when the C program bench/peers/SOURCE is built in BENCH_PEERS as
# NAME, with the libraries LIBS; built again when the source is newer.
bench_c_peer() {  # name source [libs...]
  local program=$BENCH_PEERS/$1 source
  source=$(dirname "${BASH_SOURCE[0]}")/peers/$2
  [[ -x $program && $program -nt $source ]] && return 0
  cc -O2 -o "$program" "$source" "${@:3}"
}

# True when the C program on libcsv is built in BENCH_PEERS, installing
# libcsv-dev first when it is missing and that is allowed.
bench_libcsv_peer() {
  [[ -f /usr/include/csv.h ]] || bench_install libcsv-dev || true
  [[ -f /usr/include/csv.h ]] && bench_c_peer libcsv_to_tsv libcsv_to_tsv.c -lcsv && return 0
  bench_note "libcsv (Debian package libcsv-dev) is not installed: the libcsv row is skipped"
  return 1
}
