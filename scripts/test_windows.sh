#!/usr/bin/env bash
# The Windows leg: fixer.exe and quarlen.exe cross-built with MinGW-w64
# (statically linked) into build/windows, their unit tests run under Wine,
# then the end-to-end tests, built natively into build/windows-e2e, run
# against the .exe files through a small wrapper that starts each one under
# Wine in the tmux harness's terminal.
# Installs the MinGW compiler, Wine and the GoogleTest sources when missing,
# builds GoogleTest for MinGW once into the build folder, keeps Wine's prefix
# there too, and stops the Wine server at the end, whatever the outcome.
# With `package`, a cross build without tests (build/windows-package) is
# packed into a ZIP instead (build/windows-package/packages/).
# Usage: scripts/test_windows.sh [test|package]
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-test}
jobs=${JOBS:-$(scripts/cores.sh)}
build=build/windows
e2e=build/windows-e2e
toolchain=cmake/mingw-w64-x86_64.cmake

need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
generator=$(command -v ninja >/dev/null && echo Ninja || echo "Unix Makefiles")
if [ "$mode" = package ]; then
  # The package needs neither GoogleTest nor Wine: tests off.
  scripts/setup.sh --install
  if [ ${#need[@]} -gt 0 ]; then scripts/apt_install.sh "${need[@]}"; fi
  cmake -S . -B build/windows-package -G "$generator" -DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF ${CMAKE_FLAGS:-}
  cmake --build build/windows-package -j "$jobs"
  cd build/windows-package && exec cpack -G ZIP
fi
[ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null || need+=(wine64 wine)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
scripts/setup.sh
if [ ${#need[@]} -gt 0 ]; then scripts/apt_install.sh "${need[@]}"; fi

export WINEPREFIX=$PWD/$build/wine
export WINEDEBUG=-all
# No Gecko or Mono installer dialogs for a prefix that only runs consoles,
# and no debugger: a Wine process that crashes ends with its status rather
# than stalling the tests that share its server while a debugger waits.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
wineserver=$( [ -x /usr/lib/wine/wineserver64 ] && echo /usr/lib/wine/wineserver64 || echo wineserver)
stop_wine() { "$wineserver" -k 2>/dev/null || true; }
trap stop_wine EXIT
mkdir -p "$build"
# One server for the whole leg, rather than one started by each program,
# and Wine's own services started here, away from the tests' pipes: started
# by the first test program, they would keep its output open and stall the
# run that reads it. The first start makes the prefix (a few seconds).
"$wineserver" -p 2>/dev/null || true  # already running: kept
wineboot -i >/dev/null 2>&1

gtest=$PWD/$build/googletest
if [ ! -f "$gtest/installed" ]; then
  cmake -S /usr/src/googletest -B "$gtest/build" -G "$generator" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest" -DCMAKE_INSTALL_LIBDIR=lib >/dev/null
  cmake --build "$gtest/build" -j "$jobs"
  cmake --install "$gtest/build" >/dev/null
  touch "$gtest/installed"
fi

cmake -S . -B "$build" -G "$generator" -DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON -DBUILD_BENCHMARKS=OFF \
  -DGTest_DIR="$gtest/lib/cmake/GTest" ${CMAKE_FLAGS:-}
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest --output-on-failure -j "$jobs")

# The console's contract needs a console, which ctest's pipes do not give a
# program under Wine: it runs once more in a terminal of its own, 80x25,
# that script(1) makes; there a missing console fails it. Wine draws the
# console in that terminal, so the run's own lines go to a file.
wine64=$( [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64 || command -v wine64 || command -v wine)
contract_log=$build/console_contract.xml  # relative: Wine maps it as it is
rm -f "$contract_log"
CONSOLE_CONTRACT_REQUIRED=1 script -qec "stty rows 25 cols 80; '$wine64' '$PWD/$build/common_tests.exe' \
  --gtest_filter='WindowsConsoleContractTest.*' --gtest_output='xml:$contract_log'" /dev/null \
  </dev/null >/dev/null || true
# Passed only when the report exists and holds no failure.
if [ ! -f "$contract_log" ] || grep -q '<failure' "$contract_log"; then
  echo "The console's contract failed under Wine:" >&2
  cat "$contract_log" >&2 2>/dev/null || true
  exit 1
fi
echo "The console's contract passed under Wine ($(grep -c '<testcase' "$contract_log") tests)."

# The end-to-end tests against the .exe files. Each program is started by a
# wrapper that runs it under Wine with this leg's prefix; the tests' own
# build is native, as are tmux and the harness.
mkdir -p "$e2e/under-wine"
for program in fixer quarlen; do
  cat >"$e2e/under-wine/$program" <<WRAPPER
#!/bin/sh
WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winedbg.exe=d' \\
  exec '$wine64' '$PWD/$build/$program.exe' "\$@"
WRAPPER
  chmod +x "$e2e/under-wine/$program"
done
cmake -S . -B "$e2e" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON \
  -DBUILD_BENCHMARKS=OFF -DTEST_SET=end-to-end -DLAYER_UNDER_TEST=windows \
  -DFIXER_UNDER_TEST="$PWD/$e2e/under-wine/fixer" \
  -DQUARLEN_UNDER_TEST="$PWD/$e2e/under-wine/quarlen" ${CMAKE_FLAGS:-}
cmake --build "$e2e" -j "$jobs"

# Tests left out, each with its reason. POSIX by nature: signals sent to
# the process, named pipes (FIFOs), job control, resource limits (ulimit)
# and mounts have no Windows counterpart (the tests of choices 3 and 4 run
# their Windows variant: cmd.exe, and a batch file with CR LF line ends). Wine's own differences from a Windows console:
# Wine leaves the terminal's interrupt key on, so a Ctrl+C typed in the pane
# ends Wine by SIGINT before the program sees the key; keys typed before
# the program starts reach it with Enter as LF (Ctrl+Enter); Wine's console
# keeps the size it started with when the terminal's window changes; and it
# reads the terminal's bytes with a parser of its own, which knows neither
# the keypad's application mode nor Esc and a key sent in one write; and
# it cannot tell which file a standard stream is that the POSIX shell
# opened (GetFileInformationByHandle fails on it), so `quarlen in - >> in`
# is not seen to be one file.
skips=(
  # POSIX by nature: signals.
  SignalsEndToEndTest.SignalAtTheMenuGivesTheTerminalBack
  SignalsEndToEndTest.SignalDuringTheEchoLeavesWholeLines
  SignalsEndToEndTest.SuspendAndResumeRedrawTheMenu
  QuarlenSignalsTest.SignalInTheMiddleGivesTheTerminalBack
  QuarlenTerminalTest.CursorComesBackWhenASignalEndsTheRun
  SignalsEndToEndTest.SignalInASmallWindowErasesTheRequest
  LimitsEndToEndTest.EndingSignalDuringAWriteWaitsForItsEnd
  QuarlenSignalsTest.EndingSignalDuringAWriteWaitsForItsEnd
  # POSIX by nature: job control, resource limits, a closed pipe's signal,
  # mounts.
  QuarlenTerminalTest.ABackgroundJobConvertsWithoutReports
  LimitsEndToEndTest.FileSizeLimitIsADiskFullWithWholeLines
  QuarlenProgramTest.SurroundingsThatStopTheRunAreReported
  QuarlenProgramTest.OneFileThroughTwoMountsIsRefused
  # POSIX by nature: a named pipe as the input.
  QuarlenTerminalTest.ProgressWhileRunningWithTheCursorHidden
  SharingEndToEndTest.TwoUpdatesAtOnceNeitherMergeNorLose
  # Wine: Ctrl+C in the pane is SIGINT to Wine.
  FixerEndToEndTest.BreakAtThePrompt
  FatalReportEndToEnd.BreakOffAtTheMenuEntry
  # Wine: type-ahead arrives with Enter as LF.
  FixerEndToEndTest.ChoiceTypedBeforeTheStartIsTaken
  # Wine: its own parser of the terminal's key bytes.
  FixerEndToEndTest.EscAndTheNextKeyInOneWriteAreTwoKeys
  FixerEndToEndTest.KeypadLeftInApplicationModeTypesDigits
  # Wine: a standard stream the shell opened has no file identity.
  QuarlenProgramTest.OneFileAsInputAndOutputIsRefused
  # Wine: the console does not follow the window's new size.
  SignalsEndToEndTest.SmallWindowAsksToEnlargeAndTheMenuComesBack
)
skip_regex=$(IFS='|'; echo "^(${skips[*]})\$")
# A test that fails is run once more: under Wine a terminal test now and
# then loses its way between the pane and Wine's console (seen twice in
# LimitsEndToEndTest.ReportToAClosedPipeGivesTheTerminalBack, the choice
# echoed by the terminal and the run not ending, when the test typed it as
# soon as the menu's text showed; the tests now wait for the cursor at the
# entry), which the native runs of the same test never show. A test that
# fails twice fails the leg.
(cd "$e2e" && ctest --output-on-failure -j "$jobs" -E "$skip_regex" --repeat until-pass:2)
