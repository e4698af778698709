#!/usr/bin/env bash
# The whole suite built with a second toolchain, into build/LEG:
#   libcxx  clang 16 with libc++ 16, the C++ library of macOS;
#   arm64   g++ for 64-bit ARM Linux, every test run under qemu-user, so the
#           plain paths beside each SIMD routine run on a second processor.
# Installs the Debian packages the leg needs when they are missing, builds
# GoogleTest from the sources of Debian's googletest package with the same
# toolchain (once, into the build folder), then builds with warnings as
# errors and no benchmarks and runs ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
leg=${1:?usage: scripts/test_leg.sh libcxx|arm64}
jobs=${JOBS:-$(scripts/cores.sh)}
build=build/$leg
need=()
flags=()
case $leg in
  libcxx)
    toolchain=cmake/clang16-libcxx.cmake
    command -v clang++-16 >/dev/null || need+=(clang-16)
    [ -f /usr/lib/llvm-16/include/c++/v1/vector ] || need+=(libc++-16-dev)
    [ -f /usr/lib/llvm-16/lib/libc++abi.so ] || need+=(libc++abi-16-dev)
    ;;
  arm64)
    toolchain=cmake/aarch64-linux-gnu.cmake
    command -v aarch64-linux-gnu-g++ >/dev/null || need+=(g++-aarch64-linux-gnu)
    command -v qemu-aarch64 >/dev/null || need+=(qemu-user)
    # Emulated, the bond price check over all 2^32 floats would take some
    # six minutes on two cores: one pattern in 16 is checked (with the
    # boundary patterns), about 20 s.
    flags+=(-DBOND_EXHAUSTIVE_STRIDE=16)
    ;;
  *) echo "unknown leg: $leg" >&2; exit 2 ;;
esac
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
scripts/setup.sh
scripts/apt_install.sh "${need[@]}"

generator=$(command -v ninja >/dev/null && echo Ninja || echo "Unix Makefiles")
gtest=$PWD/$build/googletest
if [ ! -f "$gtest/installed" ]; then
  cmake -S /usr/src/googletest -B "$gtest/build" -G "$generator" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_GMOCK=OFF
  cmake --build "$gtest/build" -j "$jobs"
  cmake --install "$gtest/build" >/dev/null
  touch "$gtest/installed"
fi

cmake -S . -B "$build" -G "$generator" -DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON -DBUILD_BENCHMARKS=OFF \
  -DGTest_DIR="$gtest/lib/cmake/GTest" "${flags[@]}" ${CMAKE_FLAGS:-}
cmake --build "$build" -j "$jobs"
cd "$build" && ctest --output-on-failure -j "$jobs" ${CTEST_FLAGS:-}
