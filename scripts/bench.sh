#!/usr/bin/env bash
# Runs every benchmark: the Google Benchmark binaries, then the whole-program
# comparisons with peer tools (the split against mawk; quarlen against cat,
# tr, Miller and mawk).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
for bin in "$build"/*_bench; do
  [ -x "$bin" ] || continue
  echo "== $(basename "$bin")"
  "$bin" --benchmark_min_time=0.5
done
echo "== split_bench.sh"
"$root/bench/split_bench.sh" "$build/fixer" 1000000 5000000
echo "== quarlen_compare.sh"
QUARLEN="$build/quarlen" "$root/bench/quarlen_compare.sh"
