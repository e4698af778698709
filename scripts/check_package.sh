#!/usr/bin/env bash
# Checks what `make install` and `make package` deliver, from a build folder
# of its own (under a temporary folder) in which CMake cannot find
# GoogleTest or Google Benchmark, as on a machine that has neither:
# - the manual pages format without a warning;
# - `make run` builds and starts fixer in a new build folder where neither
#   can be found, and CMAKE_FLAGS given later reach that folder;
# - `make install` puts the two programs, their pages, the licence and the
#   Debian changelog, and nothing else, under PREFIX (and DESTDIR), and
#   `make uninstall` removes them all again, with the folders the install
#   made, and leaves a folder that was there before;
# - the licence file is in Debian's machine-readable copyright format and
#   holds the terms of LICENSE; the changelog names the project's version;
# - the Debian package holds the same six files with the right modes, and
#   control fields with the project's version and computed dependencies;
# - installed with dpkg, the programs work from their installed path (a
#   split, a bond fix, a fatal report, a conversion, the usage text) and
#   man finds the pages;
# - removed with dpkg, nothing of it is left.
# As root the package goes into the system itself, unless one of its files
# is already there; otherwise into a throwaway dpkg root. Needs no terminal
# and no standard input: the programs run in a session of their own, so they
# draw nothing on a terminal the script may have been started from.
# With `windows`, the Windows ZIP instead (`make package-windows`, which
# installs MinGW-w64 when missing): its files, Windows programs, text files
# with CR LF line ends, the README written for Windows users (not the
# developers' README.md), and manual pages that name cmd.exe.
# Usage: scripts/check_package.sh [windows]
set -euo pipefail
cd "$(dirname "$0")/.."
exec </dev/null
target=${1:-debian}

package=quote-file-tools
docs=usr/share/doc/$package
files=(usr/bin/fixer usr/bin/quarlen
       usr/share/man/man1/fixer.1.gz usr/share/man/man1/quarlen.1.gz
       "$docs/changelog.Debian.gz" "$docs/copyright")
work=$(mktemp -d)
build=$work/build
# The install build must get by without the test and benchmark libraries.
no_test_tools="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"
make_in_build() {  # target [variables...]
  make --no-print-directory "$@" INSTALL_BUILD="$build" CMAKE_FLAGS="$no_test_tools"
}
in_system=no

step() { echo "== $*"; }
fail() {
  echo "check_package: FAILED: $*" >&2
  exit 1
}
cleanup() {
  if [ "$in_system" = yes ]; then dpkg -r "$package" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

if ! command -v dpkg >/dev/null || ! command -v dpkg-deb >/dev/null; then
  echo "check_package: SKIPPED: dpkg is missing (not a Debian system)"
  exit 0
fi

# The regular files under a folder, one per line, sorted.
files_under() { (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | sort); }
# The expected files with their usr/ replaced by a prefix (without its /).
expected_under() {
  local prefix=$1 f
  for f in "${files[@]}"; do echo "$prefix/${f#usr/}"; done | sort
}
same_bytes() { # file, expected bytes with \r, \n, \t escapes
  local want=$work/want
  printf '%b' "$2" >"$want"
  cmp -s "$1" "$want" || fail "$1 holds $(cat -A "$1"), expected $(cat -A "$want")"
}

step "manual pages format without warnings"
if command -v groff >/dev/null; then
  for page in man/*.1; do
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "$page: $warnings"
  done
else
  echo "groff is missing: the pages are not checked"
fi

version=$(sed -n 's/^project([a-z]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"

if [ "$target" = windows ]; then
  step "make package-windows"
  make --no-print-directory package-windows >"$work/zip.log" 2>&1 ||
    { cat "$work/zip.log"; fail "make package-windows"; }
  name=$package-$version-windows-x64
  zip=build/windows-package/packages/$name.zip
  [ -f "$zip" ] || fail "no $zip"
  mkdir "$work/zip"
  (cd "$work/zip" && cmake -E tar xf "$OLDPWD/$zip")
  top=$work/zip/$name
  step "the ZIP's files"
  listing=$(files_under "$top")
  want=$(printf '%s\n' LICENSE.txt README.txt demo/data.out demo/datafix.bat demo/tr.asc \
    fixer.exe fixer.txt quarlen.exe quarlen.txt | sort)
  [ "$listing" = "$want" ] || fail "the ZIP holds:"$'\n'"$listing"
  for program in fixer.exe quarlen.exe; do
    [ "$(head -c 2 "$top/$program")" = MZ ] || fail "$program is no Windows program"
  done
  for text in LICENSE.txt README.txt demo/data.out demo/datafix.bat demo/tr.asc fixer.txt quarlen.txt; do
    [ "$(grep -c $'\r$' "$top/$text")" -eq "$(wc -l <"$top/$text")" ] ||
      fail "$text has lines without CR LF"
  done
  sed "s/@VERSION@/$version/g; s/\$/\r/" cmake/README-windows.txt | cmp -s - "$top/README.txt" ||
    fail "README.txt is not cmake/README-windows.txt: it starts $(head -3 "$top/README.txt")"
  grep -q 'on Windows.*cmd\.exe' "$top/fixer.txt" || fail "fixer.txt does not name cmd.exe"
  echo "check_package: OK (Windows ZIP, ${SECONDS}s)"
  exit 0
fi

# The copyright file under a folder: Debian's format, the project's
# holders, and the terms of LICENSE word for word in the Expat paragraph.
check_copyright() {  # file
  local file=$1 terms
  [ "$(head -1 "$file")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "$file does not start with the Format line: $(head -1 "$file")"
  grep -qx 'Files: \*' "$file" || fail "$file has no \"Files: *\" paragraph"
  grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' LICENSE)" "$file" ||
    fail "$file lacks the holders of LICENSE"
  [ "$(grep -cx 'License: Expat' "$file")" -eq 2 ] || fail "$file: no Expat licence named and given"
  terms=$(sed -n '/^License: Expat$/,$p' "$file" | sed '1,/^License: Expat$/d; s/^ //; s/^\.$//')
  [ "$terms" = "$(sed -n '/^Permission is hereby granted/,$p' LICENSE)" ] ||
    fail "$file: the licence terms differ from LICENSE"
}
check_changelog() {  # file
  local entry
  entry=$(gzip -dc "$1" | head -1)
  [ "$entry" = "$package ($version) unstable; urgency=medium" ] || fail "$1 starts: $entry"
  if command -v dpkg-parsechangelog >/dev/null; then
    gzip -dc "$1" >"$work/changelog"
    [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
      fail "dpkg-parsechangelog does not read $1"
  fi
}

step "make run without GoogleTest and Google Benchmark"
status=0
printf '6\r\n' | setsid -w make --no-print-directory run BUILD="$work/run-build" \
  CMAKE_FLAGS="$no_test_tools" >"$work/run.log" 2>&1 || status=$?
[ "$status" -eq 0 ] && [ -f "$work/run-build/demo/data.out" ] ||
  { cat "$work/run.log"; fail "make run exited with $status"; }
# Flags given later reach the folder that make run configured.
printf '6\r\n' | setsid -w make --no-print-directory run BUILD="$work/run-build" \
  CMAKE_FLAGS="$no_test_tools -DWARNINGS_AS_ERRORS=ON" >"$work/run.log" 2>&1 ||
  { cat "$work/run.log"; fail "make run with CMAKE_FLAGS"; }
grep -qx 'WARNINGS_AS_ERRORS:BOOL=ON' "$work/run-build/CMakeCache.txt" ||
  fail "CMAKE_FLAGS did not reach a build folder that was there"

step "make install with PREFIX and DESTDIR, and with the default prefix; make uninstall"
make_in_build install PREFIX=/opt/qft DESTDIR="$work/stage" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "make install without GoogleTest and Google Benchmark"; }
[ "$(files_under "$work/stage")" = "$(expected_under opt/qft)" ] ||
  fail "make install PREFIX=/opt/qft put: $(files_under "$work/stage")"
check_copyright "$work/stage/opt/qft/share/doc/$package/copyright"
check_changelog "$work/stage/opt/qft/share/doc/$package/changelog.Debian.gz"
# A second install over the first makes no folder, and the uninstall
# still removes those of the first.
make_in_build install PREFIX=/opt/qft DESTDIR="$work/stage" >/dev/null
make_in_build uninstall DESTDIR="$work/stage" >/dev/null
left=$(cd "$work/stage" && find . -mindepth 1 -printf '%P\n')
[ -z "$left" ] || fail "make uninstall left:"$'\n'"$left"
# Folders that were there before stay, empty or not.
mkdir -p "$work/default/usr/local/bin" "$work/default/usr/local/share/man"
make_in_build install DESTDIR="$work/default" >/dev/null
[ "$(files_under "$work/default")" = "$(expected_under usr/local)" ] ||
  fail "make install put: $(files_under "$work/default")"
make_in_build uninstall DESTDIR="$work/default" >/dev/null
left=$(cd "$work/default" && find . -mindepth 1 -printf '%P\n' | sort)
[ "$left" = "$(printf '%s\n' usr usr/local usr/local/bin usr/local/share usr/local/share/man)" ] ||
  fail "make uninstall left, of a prefix whose bin/ and share/man/ were there:"$'\n'"$left"
status=0
make_in_build uninstall DESTDIR="$work/default" >/dev/null 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "a second make uninstall found something to remove"

step "make package"
make_in_build package >"$work/package.log" 2>&1 ||
  { cat "$work/package.log"; fail "make package"; }
shopt -s nullglob
debs=("$build"/packages/"$package"_*.deb)
shopt -u nullglob
[ ${#debs[@]} -eq 1 ] || fail "expected one package in $build/packages, found ${#debs[@]}"
deb=${debs[0]}
dpkg-deb -I "$deb"

step "package contents and control fields"
listing=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort -k3)
want=$(printf '%s\n' \
  "-rwxr-xr-x root/root ./usr/bin/fixer" \
  "-rwxr-xr-x root/root ./usr/bin/quarlen" \
  "-rw-r--r-- root/root ./$docs/changelog.Debian.gz" \
  "-rw-r--r-- root/root ./$docs/copyright" \
  "-rw-r--r-- root/root ./usr/share/man/man1/fixer.1.gz" \
  "-rw-r--r-- root/root ./usr/share/man/man1/quarlen.1.gz")
[ "$listing" = "$want" ] || fail "package holds:"$'\n'"$listing"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), project $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
for lib in libc6 libstdc++6; do
  [[ ", $(field Depends)" == *", $lib (>= "* ]] || fail "Depends lacks a versioned $lib: $(field Depends)"
done

# Into the system as root unless a file of the package is already there,
# else into a throwaway root (dependencies are not there, so not checked).
mode=throwaway
if [ "$(id -u)" -eq 0 ]; then
  mode=system
  for f in "${files[@]}"; do
    if [ -e "/$f" ] || [ -L "/$f" ]; then mode=throwaway; fi
  done
  [ "$mode" = system ] || echo "a file of the package is already installed: using a throwaway root"
else
  echo "not root: using a throwaway root"
fi

# dpkg of the system, waiting while another program holds its lock.
system_dpkg() {
  local output
  for _ in $(seq 1 90); do
    if output=$(dpkg "$@" 2>&1); then
      printf '%s\n' "$output"
      return 0
    fi
    case $output in
      *lock*) sleep 2 ;;
      *) printf '%s\n' "$output" >&2; return 1 ;;
    esac
  done
  fail "the dpkg lock stayed taken"
}
root=$work/root
root_dpkg() {
  PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" --log=/dev/null \
    --force-not-root --force-depends --force-script-chrootless "$@"
}

step "dpkg -i ($mode)"
if [ "$mode" = system ]; then
  in_system=yes
  system_dpkg -i "$deb"
  top=""
else
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  root_dpkg -i "$deb"
  top=$root
fi
# Manual pages and documents that the system's dpkg configuration keeps out.
excluded() {  # folder
  grep -qsh "^path-exclude[= ]*/$1" /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/*
}
pages_excluded=no
if excluded usr/share/man; then
  pages_excluded=yes
  echo "dpkg is configured to leave out manual pages: their installed files are not checked"
fi
docs_excluded=no
if excluded usr/share/doc; then
  docs_excluded=yes
  echo "dpkg is configured to leave out documents: their installed files are not checked"
fi
for f in "${files[@]}"; do
  if [[ "$f" == usr/share/man/* && "$pages_excluded" = yes ]]; then continue; fi
  if [[ "$f" == usr/share/doc/* && "$docs_excluded" = yes ]]; then continue; fi
  [ -f "$top/$f" ] || fail "/$f not installed"
done
if [ "$docs_excluded" = no ]; then
  check_copyright "$top/$docs/copyright"
  check_changelog "$top/$docs/changelog.Debian.gz"
fi

step "the installed programs at work"
bin=$top/usr/bin
run=$work/run
mkdir -p "$run"
cd "$run"
printf '"ABC",930301,92433800,101.5,102.25,100.75,101.75,4567\r\n' >data.out
printf '940103,98.5,99.25,98,99,1200,3400\r\n' >tr.asc
status=0
printf '1\r\n5\r\n6\r\n' | setsid -w "$bin/fixer" >screen.out 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "fixer with choices 1, 5, 6 exited with $status: $(cat screen.out)"
same_bytes ABC.ASC '930301,101.75,101.5,102.25,100.75,9.24338E+07,4567\r\n'
same_bytes tr.asc '940103,98.16,99.08,98,99,1200,3400\r\n'
same_bytes tr1.asc '940103,98.16,99.08,98,99,1200,3400\r\n'
mkdir empty
status=0
(cd empty && printf '1\r\n' | setsid -w "$bin/fixer" >report.out 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "fixer without data.out exited with $status"
grep -aq '^File not found in module FIXER    at address [0-9A-F]\{4\}:[0-9A-F]\{4\}' empty/report.out ||
  fail "fixer without data.out reported: $(cat empty/report.out)"
printf '"Smith, John",42,"x"\r\n\r\n1,,3\r\n' >in.csv
setsid -w "$bin/quarlen" in.csv out.txt || fail "quarlen exited with $?"
same_bytes out.txt 'Smith, John\t42\tx\r\n1\t\t3\r\n'
status=0
setsid -w "$bin/quarlen" in.csv >usage.out 2>&1 || status=$?
{ [ "$status" -eq 2 ] && grep -q '^Must have 0 or 2 parameters -' usage.out; } ||
  fail "quarlen with one name exited with $status: $(cat usage.out)"
cd - >/dev/null

if [ "$pages_excluded" = no ]; then
  step "the installed manual pages"
  for name in fixer quarlen; do
    page=$top/usr/share/man/man1/$name.1.gz
    upper=${name^^}
    MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^$upper(1)" ||
      fail "man -l $page shows no $upper(1) page"
    if [ "$mode" = system ] && command -v man >/dev/null; then
      where=$(man -w "$name")
      [ "$where" = "/usr/share/man/man1/$name.1.gz" ] || fail "man -w $name gives $where"
    fi
  done
fi

step "dpkg -r ($mode)"
if [ "$mode" = system ]; then
  system_dpkg -r "$package"
  in_system=no
  state=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ -z "$state" ] || [ "$state" = not-installed ] || fail "package state after removal: $state"
  for f in "${files[@]}"; do
    [ ! -e "/$f" ] || fail "/$f left after removal"
  done
else
  root_dpkg -r "$package"
  left=$(find "$root" -mindepth 1 -path "$root/var" -prune -o -print)
  [ -z "$left" ] || fail "left after removal: $left"
fi

echo "check_package: OK ($mode install, ${SECONDS}s)"
