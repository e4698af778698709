#!/usr/bin/env bash
# Builds Google Benchmark in Release, once, into BUILD/benchmark, and prints
# the folder of its CMake package (for benchmark_DIR); fails, saying why,
# when it cannot (no Debian package tools, no source archive). Debian's
# libbenchmark is built without NDEBUG: its checks stay in, and every
# benchmark prints "Library was built as DEBUG", so its figures are not
# those of a release build. The sources are those of Debian's source
# package of the installed libbenchmark-dev (the same version as its
# headers), fetched with apt-get source through a list of source archives
# of its own in the folder, made from the archive that serves the binary
# package; the machine's apt lists are left as they are. dpkg-source
# (dpkg-dev) unpacks them.
# Usage: scripts/bench_library.sh BUILD
set -euo pipefail
build=$(cd "${1:?usage: scripts/bench_library.sh BUILD}" && pwd)
lib=$build/benchmark
config=$lib/lib/cmake/benchmark
version=$(dpkg-query -W -f '${Version}' libbenchmark-dev 2>/dev/null) ||
  { echo "bench_library: libbenchmark-dev is not installed (scripts/setup.sh)" >&2; exit 1; }
# Built again when the headers of the machine are of another version.
if [[ $(cat "$lib/installed" 2>/dev/null) == "$version" ]]; then
  echo "$config"
  exit 0
fi
jobs=${JOBS:-$("$(dirname "$0")/cores.sh")}
command -v dpkg-source >/dev/null ||
  { echo "bench_library: dpkg-source (Debian package dpkg-dev) is needed" >&2; exit 1; }
# The archive's root is what stands before /pool/ in the binary package's
# address; its suite is the release's code name.
uri=$(apt-get --print-uris download libbenchmark-dev 2>/dev/null | sed -n "s|^'\(.*\)/pool/.*|\1|p")
uri=${uri:-http://deb.debian.org/debian}
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-stable}")

src=$lib/source
rm -rf "$lib"
mkdir -p "$src/lists/partial" "$src/cache/archives/partial" "$src/parts"
echo "deb-src $uri $suite main" >"$src/sources.list"
apt=(apt-get -q -o "Dir::Etc::SourceList=$src/sources.list" -o "Dir::Etc::SourceParts=$src/parts"
     -o "Dir::State::Lists=$src/lists" -o "Dir::Cache=$src/cache" -o Debug::NoLocking=1)
# As root apt-get would download as the user _apt, who cannot write here.
[[ $(id -u) != 0 ]] || apt+=(-o APT::Sandbox::User=root)
echo "bench_library: Google Benchmark $version from Debian's source package, built in Release" >&2
(cd "$src" && "${apt[@]}" update >apt.log 2>&1 && "${apt[@]}" source "benchmark=$version" >>apt.log 2>&1) ||
  { cat "$src/apt.log" >&2; echo "bench_library: apt-get source benchmark=$version failed" >&2; exit 1; }
tree=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'benchmark-*' | head -1)
[[ -n $tree ]] || { echo "bench_library: no source tree in $src" >&2; exit 1; }

# The source tree has no git history to take the version from (Debian's
# build passes it the same way).
upstream=${version#*:}
upstream=${upstream%-*}
generator=$(command -v ninja >/dev/null && echo Ninja || echo "Unix Makefiles")
cmake -S "$tree" -B "$src/build" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$lib" -DCMAKE_INSTALL_LIBDIR=lib -DGIT_VERSION="$upstream" \
  -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF \
  -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF \
  -DBENCHMARK_INSTALL_DOCS=OFF >"$src/cmake.log" 2>&1 ||
  { cat "$src/cmake.log" >&2; exit 1; }
cmake --build "$src/build" -j "$jobs" >>"$src/cmake.log" 2>&1 || { cat "$src/cmake.log" >&2; exit 1; }
cmake --install "$src/build" >/dev/null
rm -rf "$src"
echo "$version" >"$lib/installed"
echo "$config"
