#!/usr/bin/env bash
# Runs every benchmark and writes the report: the Google Benchmark cases
# (their raw output on the console and folded in the report), quarlen
# beside its peers (bench/quarlen_compare.sh) and beside the copy
# (bench/quarlen_copy.sh), the split beside awk and the
# split with its echo in tmux (bench/split_bench.sh); then benchmarks.md
# and benchmarks.png (bench/report.sh) in docs/, and the summary of the
# README's Benchmarks section from them (bench/headline.sh).
#
# usage: scripts/bench.sh [--smoke] [--out DIR] [BUILD]
#   BUILD    the Release build folder (default build/release)
#   --smoke  the whole run on tiny data (1 MB, 20,000 records), once, for
#            CI: missing peers are skipped, not installed, and the report
#            goes to a temporary folder; it fails on a script error or when
#            an output differs from its reference
#   --out    the report's folder instead (kept)
# Environment: RUNS, timed runs per row, the median counts (default 3).
# Missing peers are installed when possible, else skipped with a note:
# Miller, csvkit, gawk, libcsv and gnuplot with apt-get, DuckDB and Polars
# with npm into BUILD/bench-peers (bench/peers/package.json).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
smoke=0 out="" build=""
while (($#)); do
  case $1 in
    --smoke) smoke=1 ;;
    --out) out=$2; shift ;;
    -*) echo "usage: scripts/bench.sh [--smoke] [--out DIR] [BUILD]" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done
build=$(cd "${build:-build/release}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
export BENCH_RESULTS=$work/results.tsv
: >"$BENCH_RESULTS"
if ((smoke)); then
  export RUNS=1 BENCH_INSTALL=0
  csv_sizes=1 split_sizes=20000 min_time=0.001 command="scripts/bench.sh --smoke"
  copy_sizes=1
  out=${out:-$work/report}
else
  export RUNS=${RUNS:-3} BENCH_INSTALL=${BENCH_INSTALL:-1}
  csv_sizes="100 1000" split_sizes="1000000 5000000" min_time=0.5 command="make bench"
  copy_sizes="100 1000 4000"
  [[ $RUNS == 3 ]] || command="make bench RUNS=$RUNS"
  out=${out:-$root/docs}
fi
source "$root/bench/lib.sh"
info() { printf 'info\t%s\t%s\n' "$1" "$2" >>"$BENCH_RESULTS"; }
version() { printf 'version\t%s\t%s\n' "$1" "$2" >>"$BENCH_RESULTS"; }

# The peers, installed in one go; the scripts below then only skip.
peers="mlr:miller csvformat:csvkit gawk:gawk gnuplot:gnuplot-nox tmux:tmux"
missing=()
for peer in $peers; do command -v "${peer%%:*}" >/dev/null 2>&1 || missing+=("${peer#*:}"); done
[[ -f /usr/include/csv.h ]] || missing+=(libcsv-dev)
((${#missing[@]} == 0)) || bench_install "${missing[@]}" || true
# DuckDB and Polars from npm, into the build folder.
bench_peers_dir "$build/quarlen"
export BENCH_PEERS
bench_npm_install >/dev/null || true
export BENCH_INSTALL=0
command -v gnuplot >/dev/null 2>&1 || bench_note "gnuplot (Debian package gnuplot-nox) is not installed: no chart"

# The machine's facts from /proc on Linux, from sysctl and uptime elsewhere.
cpu_model() {
  grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2 | xargs ||
    sysctl -n machdep.cpu.brand_string 2>/dev/null || uname -m
}
memory_size() {
  if [[ -r /proc/meminfo ]]; then
    mawk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo
  else
    echo "$(($(sysctl -n hw.memsize 2>/dev/null || echo 0) / 1073741824)) GiB"
  fi
}
load_average() {
  if [[ -r /proc/loadavg ]]; then cut -d' ' -f1-3 /proc/loadavg; else uptime | sed 's/.*averages*: //'; fi
}

info command "$command"
info runs "$RUNS"
info paired_runs "$PAIRED_RUNS"
info date "$(date -u '+%Y-%m-%d %H:%M UTC')"
info cpu "$(cpu_model)"
info cores "$("$root/scripts/cores.sh")"
info kernel "$(uname -srm)"
info memory "$(memory_size)"
info load_start "$(load_average)"
# The temporary folder by its variable when set: its path is this machine's.
tmp_name=/tmp
# shellcheck disable=SC2016  # the variable's name, not its value
[[ -z ${TMPDIR:-} ]] || tmp_name='$TMPDIR'
info fs "$(df -T "$work" | mawk 'NR == 2 { print $2 }') ($tmp_name)"

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
[[ $build_type == Release ]] || bench_note "the build measured is $build_type, not Release"
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
git -C "$root" diff --quiet HEAD 2>/dev/null || commit="$commit with changes"
version "quarlen, fixer" "commit $commit, $build_type, $("$compiler" --version | head -1)"
version "cat, tr" "$(cat --version | head -1)"
version mawk "$(mawk -W version 2>&1 | head -1)"
command -v gawk >/dev/null && version gawk "$(gawk --version | head -1 | cut -d, -f1)"
command -v mlr >/dev/null && version Miller "$(mlr --version)"
command -v csvformat >/dev/null && version csvkit "$(csvformat --version 2>&1)"
command -v tmux >/dev/null && version tmux "$(tmux -V)"
npm_version() { (cd "$BENCH_PEERS" && node -p "require('$1/package.json').version") 2>/dev/null; }
[[ -n $(npm_version @duckdb/node-api) ]] &&
  version DuckDB "@duckdb/node-api $(npm_version @duckdb/node-api) on Node.js $(node --version)"
[[ -n $(npm_version nodejs-polars) ]] &&
  version Polars "nodejs-polars $(npm_version nodejs-polars) on Node.js $(node --version)"
[[ -f /usr/include/csv.h ]] && version libcsv "libcsv-dev $(dpkg-query -W -f '${Version}' libcsv-dev 2>/dev/null)"
command -v gnuplot >/dev/null && version gnuplot "$(gnuplot --version)"

# The Google Benchmark cases, linked against a release build of the
# library (Debian's is built with its checks on), and started from the
# build folder, so that the report names no folder of this machine.
# Where that cannot be built (another system), the cases run against the
# library the build found, and the check below tells whether it will do.
status=0
if benchmark_dir=$("$root/scripts/bench_library.sh" "$build"); then
  grep -q "^benchmark_DIR:[A-Z]*=$benchmark_dir\$" "$build/CMakeCache.txt" ||
    cmake -S "$root" -B "$build" -Dbenchmark_DIR="$benchmark_dir" >/dev/null
  cmake --build "$build" -j "$("$root/scripts/cores.sh")" >/dev/null
else
  echo "bench: the cases run against the Google Benchmark library that the build found" >&2
fi
for bin in "$build"/*_bench; do
  [[ -x $bin ]] || continue
  echo "== $(basename "$bin")"
  (cd "$build" && "./$(basename "$bin")" --benchmark_min_time="$min_time") 2>&1 |
    tee -a "$work/gbench.txt" || status=1
done
if grep -q 'Library was built as DEBUG' "$work/gbench.txt" 2>/dev/null; then
  echo "bench: the Google Benchmark cases are linked against a debug build of the library" >&2
  status=1
fi
SIZES=$csv_sizes "$root/bench/quarlen_compare.sh" "$build/quarlen" || status=1
SIZES=$copy_sizes "$root/bench/quarlen_copy.sh" "$build/quarlen" || status=1
# shellcheck disable=SC2086  # the sizes are words
"$root/bench/split_bench.sh" "$build/fixer" $split_sizes || status=1
info load_end "$(load_average)"

"$root/bench/report.sh" "$BENCH_RESULTS" "$out" "$work/gbench.txt"
# The README's summary, from the report just written: into README.md when
# the report is docs/benchmarks.md, else into a copy, checked as make test
# checks README.md.
readme=$work/README.md
[[ $out -ef $root/docs ]] && readme=$root/README.md || cp "$root/README.md" "$readme"
"$root/bench/headline.sh" --into "$readme" "$out/benchmarks.md"
"$root/bench/headline.sh" --check "$readme" "$out/benchmarks.md"
if ((smoke)); then
  echo "== report (in $out)"
  sed '/^<details>/,$d' "$out/benchmarks.md"
  echo "== the README's summary"
  "$root/bench/headline.sh" "$out/benchmarks.md"
else
  echo "== wrote $out/benchmarks.md, $out/benchmarks.png and the summary in $readme"
fi
((status == 0)) || { echo "bench: a run failed or an output differs from its reference" >&2; exit 1; }
