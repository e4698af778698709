#!/usr/bin/env bash
# Checks the version a build names (cmake/BuildVersion.cmake) in a small git
# checkout of its own: the release commit says the version alone, a commit
# after it says how far it is past the release, in `git describe`'s form,
# and sources that are no checkout of their own say the version and an
# unknown commit.
# Usage: scripts/check_build_version.sh
set -euo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/cmake/BuildVersion.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check_build_version: FAILED: $*" >&2
  exit 1
}
git_in() { git -C "$work/repo" -c user.name=Test -c user.email=test@example.org "$@"; }
answer() {  # source folder, version -> "VERSION COMMIT"
  cmake -DSOURCE_DIR="$1" -DVERSION="$2" -P "$script" | paste -sd ' '
}
expect() {  # what, got, wanted
  [ "$2" = "$3" ] || fail "$1: \"$2\", expected \"$3\""
}

mkdir -p "$work/repo/sub"
git init -q "$work/repo"
echo 'project(quotetools VERSION 2.0.0 LANGUAGES CXX)' >"$work/repo/CMakeLists.txt"
git_in add CMakeLists.txt
git_in commit -qm "Version 2.0.0"
echo 'project(quotetools VERSION 2.1.0 LANGUAGES CXX)' >"$work/repo/CMakeLists.txt"
git_in commit -qam "Version 2.1.0"
release=$(git_in rev-parse HEAD)
expect "the release commit" "$(answer "$work/repo" 2.1.0)" "2.1.0 $release"

echo change >"$work/repo/sub/file"
git_in add sub/file
git_in commit -qm "A change"
echo 'project(quotetools VERSION 2.1.0 LANGUAGES CXX DESCRIPTION x)' >"$work/repo/CMakeLists.txt"
git_in commit -qam "The project line changed, its version not"
head=$(git_in rev-parse HEAD)
expect "two commits after the release" "$(answer "$work/repo" 2.1.0)" \
  "2.1.0-2-g$(git_in rev-parse --short HEAD) $head"

# No commit set this version: the version as it stands.
expect "a version no commit set" "$(answer "$work/repo" 3.0.0)" "3.0.0 $head"
# A folder inside the checkout is not a checkout of its own.
expect "a folder inside a checkout" "$(answer "$work/repo/sub" 2.1.0)" "2.1.0 unknown"
mkdir "$work/plain"
expect "no checkout" "$(answer "$work/plain" 2.1.0)" "2.1.0 unknown"
echo "check_build_version: OK"
