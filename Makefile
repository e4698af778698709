# Thin wrapper around CMake. `make run` builds the programs and starts fixer
# in a fresh demo folder; `make test` builds everything and runs every test.
# CMAKE_FLAGS, when given, reach the build folder whether it is new or not,
# and stay in its cache for the runs after.
BUILD ?= build/release
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
CMAKE_FLAGS ?=
JOBS ?= $(shell scripts/cores.sh)

.PHONY: all setup configure build test test-sanitize test-libcxx test-arm64 test-windows test-tsan fuzz run bench bench-smoke screenshot install-build install uninstall package package-windows check-package check-package-windows format format-check clean

all: build

setup:
	@scripts/setup.sh

# The programs, the tests and the benchmarks; the tools they need are
# installed (scripts/setup.sh) the first time, or when a folder made by
# `make run` lacks them.
configure:
	@scripts/configure.sh $(BUILD) full $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer and UBSan.
test-sanitize:
	@scripts/setup.sh
	cmake -S . -B build/sanitize -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build build/sanitize -j $(JOBS)
	cd build/sanitize && ctest --output-on-failure -j $(JOBS)

# The whole suite with clang 16 and libc++ 16 (build/libcxx), and
# cross-compiled for 64-bit ARM Linux and run under qemu-user (build/arm64);
# each installs its toolchain when missing.
test-libcxx:
	@JOBS=$(JOBS) scripts/test_leg.sh libcxx

test-arm64:
	@JOBS=$(JOBS) scripts/test_leg.sh arm64

# fixer.exe and quarlen.exe cross-built for Windows with MinGW-w64 into
# build/windows; the unit tests and then the end-to-end tests run under Wine.
test-windows:
	@JOBS=$(JOBS) scripts/test_windows.sh

# quarlen's tests (the conversion runs on two threads) built with
# ThreadSanitizer; a report of a race fails the run.
test-tsan:
	@scripts/setup.sh
	cmake -S . -B build/tsan -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSAN=ON -DBUILD_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build build/tsan -j $(JOBS) --target quarlen_tests
	cd build/tsan && TSAN_OPTIONS="halt_on_error=1 $(TSAN_OPTIONS)" ./quarlen_tests

# Each fuzz target for FUZZ_SECONDS on its seed corpus.
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/fuzz.sh $(FUZZ_SECONDS)

# Only what running needs: a new build folder gets the programs without
# tests or benchmarks, so neither GoogleTest nor Google Benchmark is
# installed for it.
run:
	@scripts/configure.sh $(BUILD) programs $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target fixer quarlen
	@scripts/demo.sh $(BUILD)

# Every benchmark beside its peers, RUNS times each (default 3; the rows
# that a goal compares PAIRED_RUNS rounds, default 7); rewrites
# docs/benchmarks.md, docs/benchmarks.png and the summary in README.md
# from that one run. bench-smoke: the same on tiny data, once, into a
# temporary folder; fails when an output differs.
bench: build
	@scripts/bench.sh $(BUILD)

bench-smoke: build
	@scripts/bench.sh --smoke $(BUILD)

# docs/menu.png and docs/closing.png, drawn from the running fixer.
screenshot: build
	@scripts/screenshot.sh $(BUILD)

# The install and package build: the programs, their pages and the
# licence only, with tests and benchmarks off, so that it needs neither
# GoogleTest nor Google Benchmark.
INSTALL_BUILD ?= build/install
install-build:
	@scripts/configure.sh $(INSTALL_BUILD) programs $(CMAKE_FLAGS)
	cmake --build $(INSTALL_BUILD) -j $(JOBS)

# The two programs under PREFIX/bin, their manual pages under
# PREFIX/share/man/man1 and the licence under PREFIX/share/doc; DESTDIR,
# when given, is put in front of PREFIX. `make uninstall` (with the same
# DESTDIR) removes the files that the last `make install` put there, as its
# manifest in INSTALL_BUILD lists them, and the folders the installs made
# that are left empty.
PREFIX ?= /usr/local
install: install-build
	@DESTDIR="$(DESTDIR)" scripts/install.sh $(INSTALL_BUILD) "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" scripts/uninstall.sh $(INSTALL_BUILD)/install_manifest.txt \
	  $(INSTALL_BUILD)/install_folders.txt

# The Debian package, written to $(INSTALL_BUILD)/packages/.
package: install-build
	cd $(INSTALL_BUILD) && cpack -G DEB

# The Windows ZIP (fixer.exe, quarlen.exe, the manual pages as text, the
# README.txt for Windows, the licence, the demo files), cross-built with
# MinGW-w64 (installed when missing) and written to
# build/windows-package/packages/.
package-windows:
	@JOBS=$(JOBS) scripts/test_windows.sh package

# In a build folder of its own where GoogleTest and Google Benchmark cannot
# be found: make install and make uninstall, then the package built,
# inspected, installed, run and removed. check-package-windows: the ZIP
# built and its contents checked.
check-package:
	@scripts/check_package.sh

check-package-windows:
	@scripts/check_package.sh windows

# The C++ sources in Google style (.clang-format); format-check only looks.
format:
	@scripts/format.sh

format-check:
	@scripts/format.sh check

clean:
	rm -rf build
