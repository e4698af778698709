#!/usr/bin/env bash
# Checks that the documents agree with what they describe:
# - CONTRIBUTING.md lists the commands of .ci/run, in its order (the block
#   after "It runs, in this order"; a comment after a command is allowed);
# - the manual pages and the package names in README.md, CONTRIBUTING.md
#   and docs/design.md carry the project's version from CMakeLists.txt;
# - a manual page's EXIT STATUS list is one list: no paragraph of the
#   section's own (not an item's) stands between its first and last status;
# - the prices of demo/data.out agree with the names README.md gives its
#   columns: the high (column 4) is the highest of high, low, close and
#   open (4 to 7), the low (5) the lowest;
# - the README's benchmark summary is the one bench/headline.sh draws from
#   docs/benchmarks.md, its Benchmarks section holds no other figure and
#   CHANGELOG.md none, and the report holds release figures (no case run
#   against a debug build of Google Benchmark);
# - no document in docs/ names a folder of the machine it was made on: an
#   absolute path outside the system's own folders (/dev, /usr, /bin, ...),
#   or a Windows drive.
# - docs/design.md's map stays the map of the sources: every file it names
#   exists, and its map (the section "## Map") names every source file of
#   common/, fixer/, quarlen/ and host/.
# Usage: scripts/check_docs.sh [SOURCE_ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
failed=0
fail() {
  echo "check_docs: $*" >&2
  failed=1
}

ci=$(grep -Ev '^[[:space:]]*(#|$|set |cd )' .ci/run)
listed=$(awk '/It runs, in this order/ { found = 1 }
              found && /^```/ { if (inside) exit; inside = 1; next }
              inside { sub(/[[:space:]]+#.*$/, ""); print }' CONTRIBUTING.md)
[ -n "$listed" ] || fail "CONTRIBUTING.md has no block after \"It runs, in this order\""
if [ "$ci" != "$listed" ]; then
  fail "CONTRIBUTING.md's list of CI commands differs from .ci/run:"
  diff <(echo "$ci") <(echo "$listed") | sed -n 's/^\([<>]\)/  \1/p' >&2 || true
fi

version=$(sed -n 's/^project([a-z]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
for page in man/*.1; do
  grep -q "^\.TH [A-Z]* 1 \"[^\"]*\" \"quote-file-tools $version\"" "$page" ||
    fail "$page: its .TH line does not name quote-file-tools $version: $(head -1 "$page")"
done
if command -v groff >/dev/null; then
  for page in man/*.1; do
    # The section as it reads, its items' tags at 7 columns, their text
    # further in; a line at 7 columns that is no tag is the section's own.
    broken=$(groff -man -Tascii -P-cbou -rLL=78n "$page" 2>/dev/null |
      awk '/^EXIT STATUS/ { inside = 1; next }
           inside && /^[^ ]/ { exit }
           inside && /^       [0-9]+  / { if (loose) { print loose; exit } tagged = 1; next }
           inside && tagged && /^       [^ ]/ && !loose { loose = $0 }')
    [ -z "$broken" ] || fail "$page: a paragraph breaks the EXIT STATUS list: $broken"
  done
fi
while IFS= read -r named; do
  fail "names a package of another version than $version: $named"
done < <(grep -HnoE 'quote-file-tools[_-][0-9][0-9.]*[0-9]' README.md CONTRIBUTING.md docs/design.md |
         grep -vE "quote-file-tools[_-]$version\$" || true)

while IFS= read -r record; do
  fail "demo/data.out: a high below or a low above another price: $record"
done < <(tr -d '\r' <demo/data.out | awk -F, '{
  for (i = 4; i <= 7; ++i) if ($i + 0 > $4 + 0 || $i + 0 < $5 + 0) { print; next } }')

bench/headline.sh --check README.md docs/benchmarks.md || failed=1
# A figure of a run anywhere else would be of another run than the report's.
speed='[0-9](\.[0-9]+)? ?(times|x|s|ms|KB|MB|GB)\b|MB/s|records/s|twice (the|as)|as fast as'
while IFS= read -r figure; do
  fail "README.md: a benchmark figure outside the summary that make bench writes: $figure"
done < <(awk '/^## Benchmarks/ { inside = 1; next } inside && /^## / { exit }
              /^<!-- The summary below is written by/ { skip = 1 } !skip && inside { print }
              /^<!-- End of the summary written by/ { skip = 0 }' README.md | grep -E "$speed" || true)
while IFS= read -r figure; do
  fail "CHANGELOG.md: quotes a benchmark figure (README.md's summary holds them): $figure"
done < <(grep -nE "$speed" CHANGELOG.md || true)
! grep -n 'Library was built as DEBUG' docs/benchmarks.md >/dev/null ||
  fail "docs/benchmarks.md: cases run against a debug build of Google Benchmark (make bench builds a release one)"
while IFS= read -r named; do
  fail "names a folder of the machine it was made on: $named"
done < <(grep -HnoE '(^|[^A-Za-z0-9_.~/-])/[A-Za-z][A-Za-z0-9_.-]*(/[A-Za-z0-9_.-]+)+|\b[A-Za-z]:\\[A-Za-z]' docs/*.md |
         grep -vE ':[^A-Za-z0-9]?/(dev|usr|bin|sbin|etc|lib|proc|sys)/' || true)
# A name is a path from the top of the tree; a module may be named by its
# stem, which stands for its header and its source (`common/screen`).
check_design_map() {
  local doc=docs/design.md named file stem map
  while IFS= read -r named; do
    named=${named%.}
    if [[ $named == *'*' ]]; then
      # A prefix (`host/posix_*`) names the files that carry it.
      compgen -G "$named" >/dev/null || fail "$doc names $named, which matches no file"
      continue
    fi
    [ -e "$named" ] || [ -e "$named.cc" ] || [ -e "$named.h" ] ||
      fail "$doc names $named, which does not exist"
  done < <(grep -oE '(^|[^A-Za-z0-9_./-])(common|fixer|quarlen|host|tests|bench|scripts|cmake)/[A-Za-z0-9_./-]*[A-Za-z0-9_]\*?' "$doc" |
           sed 's/^[^a-z]//' | sort -u)
  map=$(awk '/^## / { inside = ($0 == "## Map") } inside' "$doc")
  [ -n "$map" ] || fail "$doc has no section \"## Map\""
  for file in $(find common fixer quarlen host -maxdepth 1 -type f \( -name '*.cc' -o -name '*.h' \) | sort); do
    stem=${file%.*}
    grep -qE "(^|[^A-Za-z0-9_/])$stem([^A-Za-z0-9_]|$)" <<<"$map" ||
      fail "the map of $doc does not name $file"
  done
}
check_design_map

[ "$failed" -eq 0 ] || exit 1
echo "check_docs: OK"
