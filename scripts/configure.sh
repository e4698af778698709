#!/usr/bin/env bash
# Configures the build folder BUILD for what is asked of it, and leaves a
# folder that already serves as it is:
# - `full`: the programs, the tests and the benchmarks (make test, make
#   bench); a folder configured without tests or benchmarks is configured
#   again with both on, after scripts/setup.sh has installed their tools;
# - `programs`: the programs alone (make run, make install); a new folder
#   gets tests and benchmarks off, so that only a compiler and CMake are
#   needed, and a folder that has them keeps them.
# CMAKE_ARGS, when given, always reach the folder, new or not; CMake keeps
# them in the folder's cache for the runs after.
# Usage: scripts/configure.sh BUILD full|programs [CMAKE_ARGS...]
set -euo pipefail
build=${1:?usage: scripts/configure.sh BUILD full|programs [CMAKE_ARGS...]}
mode=${2:?usage: scripts/configure.sh BUILD full|programs [CMAKE_ARGS...]}
shift 2
cd "$(dirname "$0")/.."
cache=$build/CMakeCache.txt
options=()
case $mode in
  full)
    for option in BUILD_TESTS BUILD_BENCHMARKS; do
      grep -qx "$option:BOOL=ON" "$cache" 2>/dev/null || options+=("-D$option=ON")
    done
    setup=() ;;
  programs)
    [ -f "$cache" ] || options+=(-DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF)
    setup=(--install) ;;
  *) echo "configure: unknown mode $mode" >&2; exit 2 ;;
esac
[ ! -f "$cache" ] || [ ${#options[@]} -gt 0 ] || [ $# -gt 0 ] || exit 0
scripts/setup.sh "${setup[@]}"
# The generator is chosen once, when the folder is new; CMake refuses
# another one for a folder it has configured.
if [ ! -f "$cache" ]; then
  options+=(-G "$(command -v ninja >/dev/null && echo Ninja || echo "Unix Makefiles")"
            -DCMAKE_BUILD_TYPE=Release)
fi
exec cmake -S . -B "$build" "${options[@]}" "$@"
