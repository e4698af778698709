#!/usr/bin/env bash
# Installs the build in BUILD under PREFIX (DESTDIR, when set, put in front,
# as cmake --install does), and adds to BUILD/install_folders.txt the
# folders that the install makes because they were not there, so that
# `make uninstall` can remove them again once they are empty, and never a
# folder that was there before (a /usr/local/bin of the system). The folders
# the install needs are those of a trial install into an empty folder.
# Usage: [DESTDIR=...] scripts/install.sh BUILD PREFIX
set -euo pipefail
build=${1:?usage: scripts/install.sh BUILD PREFIX}
prefix=${2:?usage: scripts/install.sh BUILD PREFIX}
record=$build/install_folders.txt
trial=$(mktemp -d)
trap 'rm -rf "$trial"' EXIT
DESTDIR=$trial cmake --install "$build" --prefix "$prefix" >/dev/null
folders=()
# Parents before their children, each with DESTDIR in front; the record of
# earlier installs is kept for the folders still there.
if [[ -f $record ]]; then
  while IFS= read -r folder; do
    [[ -d $folder ]] && folders+=("$folder")
  done <"$record"
fi
while IFS= read -r folder; do
  folder=${DESTDIR:-}$folder
  [[ -d $folder ]] || folders+=("$folder")
done < <(cd "$trial" && find . -mindepth 1 -type d | sed 's/^\.//' | sort)
if [[ ${#folders[@]} -gt 0 ]]; then
  printf '%s\n' "${folders[@]}" | awk '!seen[$0]++' >"$record"
fi
cmake --install "$build" --prefix "$prefix"
