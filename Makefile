# Thin wrapper around CMake. `make run` starts fixer in a fresh demo folder;
# `make test` builds everything and runs every test.
BUILD ?= build/release
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
CMAKE_FLAGS ?=
JOBS ?= $(shell scripts/cores.sh)

.PHONY: all setup configure build test test-sanitize test-libcxx test-arm64 test-windows test-tsan fuzz run bench bench-smoke screenshot install uninstall package check-package format format-check clean

all: build

setup:
	@scripts/setup.sh

$(BUILD)/CMakeCache.txt:
	@scripts/setup.sh
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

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

run: build
	@scripts/demo.sh $(BUILD)

# Every benchmark beside its peers, RUNS times each (default 3); rewrites
# docs/benchmarks.md and docs/benchmarks.png. bench-smoke: the same on tiny
# data, once, into a temporary folder; fails when an output differs.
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
$(INSTALL_BUILD)/CMakeCache.txt:
	@scripts/setup.sh --install
	cmake -S . -B $(INSTALL_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release \
	  -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF $(CMAKE_FLAGS)

# The two programs under PREFIX/bin, their manual pages under
# PREFIX/share/man/man1 and the licence under PREFIX/share/doc; DESTDIR,
# when given, is put in front of PREFIX. `make uninstall` (with the same
# DESTDIR) removes the files that the last `make install` put there, as its
# manifest in INSTALL_BUILD lists them.
PREFIX ?= /usr/local
install: $(INSTALL_BUILD)/CMakeCache.txt
	cmake --build $(INSTALL_BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD) --prefix "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" scripts/uninstall.sh $(INSTALL_BUILD)/install_manifest.txt

# The Debian package, written to $(INSTALL_BUILD)/packages/, and the
# Windows ZIP (fixer.exe, quarlen.exe, the manual pages as text, the
# README, the licence, the demo files), written to
# build/windows-package/packages/.
package: $(INSTALL_BUILD)/CMakeCache.txt
	cmake --build $(INSTALL_BUILD) -j $(JOBS)
	cd $(INSTALL_BUILD) && cpack -G DEB
	@JOBS=$(JOBS) scripts/test_windows.sh package

# In a build folder of its own where GoogleTest and Google Benchmark cannot
# be found: make install and make uninstall, then the package built,
# inspected, installed, run and removed.
check-package:
	@scripts/check_package.sh

# The C++ sources in Google style (.clang-format); format-check only looks.
format:
	@scripts/format.sh

format-check:
	@scripts/format.sh check

clean:
	rm -rf build
