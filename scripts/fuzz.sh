#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time on a
# copy of its committed seed corpus. Usage: scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_FUZZERS=ON -DBUILD_BENCHMARKS=OFF >/dev/null
targets=()
for src in "$root"/tests/fuzz/*_fuzz.cc; do targets+=("$(basename "$src" .cc)"); done
ninja -C "$build" "${targets[@]}"
status=0
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  work="$build/corpus/$name"
  rm -rf "$work" && mkdir -p "$work" "$build/crashes/$name"
  cp "$root/tests/fuzz/corpus/$name"/* "$work"/ 2>/dev/null || true
  echo "== $target for ${seconds}s"
  if ! "$build/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$name/" "$work" >"$build/$name.log" 2>&1; then
    echo "FAILED: $target (log: $build/$name.log)"; tail -n 30 "$build/$name.log"; status=1
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|cov:' "$build/$name.log" | tail -n 3
  fi
done
exit $status
