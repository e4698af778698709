#!/usr/bin/env bash
# Installs, with apt-get, what a fresh Debian machine may lack for the
# build, the tests and the benchmarks, and first says what and why. Does
# nothing when everything is present. With --install only what `make
# install` and `make package` need: a compiler and CMake (Ninja is taken
# when present, else make).
# apt-get runs directly as root, else through sudo.
set -euo pipefail
mode=${1:-all}
packages=() reasons=()
need() {  # package reason
  packages+=("$1")
  reasons+=("$(printf '  %-15s %s' "$1" "$2")")
}
command -v g++ >/dev/null || need g++ "the C++ compiler"
command -v cmake >/dev/null || need cmake "the build system"
if [[ $mode != --install ]]; then
  command -v ninja >/dev/null || need ninja-build "builds faster than make"
  command -v tmux >/dev/null || need tmux "the end-to-end tests run the programs in a real terminal"
  if [ ! -f /usr/include/gtest/gtest.h ]; then
    need libgtest-dev "the tests (GoogleTest)"
    need libgmock-dev "the tests (GoogleMock)"
  fi
  [ -f /usr/include/benchmark/benchmark.h ] ||
    need libbenchmark-dev "the benchmarks (Google Benchmark)"
  command -v dpkg-shlibdeps >/dev/null ||
    need dpkg-dev "make package finds the Debian package's dependencies with it"
fi
[ ${#packages[@]} -gt 0 ] || exit 0
echo "scripts/setup.sh: this machine lacks what the build needs; installing with apt-get:"
printf '%s\n' "${reasons[@]}"
"$(dirname "$0")/apt_install.sh" "${packages[@]}"
