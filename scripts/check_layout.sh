#!/usr/bin/env bash
# Checks that the host seam holds in the tree: no file of common/, fixer/ or
# quarlen/ includes a header of host/, and the two mains hold no #if of
# their own, so that a new host adds its host/NAME_* files and changes
# nothing else. (A host's file left in a neutral folder stops CMake's
# configuration.)
# Usage: scripts/check_layout.sh [SOURCE_ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
failed=0
fail() {
  echo "check_layout: $*" >&2
  failed=1
}

[ -d host ] || fail "no folder host/"
while IFS= read -r line; do
  fail "a neutral file includes a host's header: $line"
done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]host/' \
           common/* fixer/* quarlen/* || true)
while IFS= read -r line; do
  fail "a main decides by the platform itself: $line"
done < <(grep -HnE '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif)\b' fixer/main.cc quarlen/main.cc || true)

[ "$failed" -eq 0 ] || exit 1
echo "check_layout: OK"
