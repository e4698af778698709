#!/usr/bin/env bash
# Removes the files that the last `make install` put on the machine, as its
# install manifest lists them (one absolute path a line; DESTDIR, which the
# manifest leaves out, is put in front when set, as for the install),
# and then the package's own folder share/doc/quote-file-tools and the
# folders that FOLDERS lists (those the installs made, written by
# scripts/install.sh), each when it is left empty; a folder that was there
# before the install (a /usr/local/bin shared with other programs) stays.
# A file already gone is passed over. Removing from a system folder needs
# the rights that installing there needed (sudo make uninstall).
# Usage: [DESTDIR=...] scripts/uninstall.sh MANIFEST [FOLDERS]
set -euo pipefail
manifest=${1:?usage: scripts/uninstall.sh MANIFEST [FOLDERS]}
made=${2:-}
if [[ ! -f $manifest ]]; then
  echo "uninstall: no $manifest: nothing was installed from this build folder" >&2
  exit 1
fi
own_folders=()
# The manifest's last line has no line end.
while IFS= read -r file || [[ -n $file ]]; do
  [[ -n $file ]] || continue
  file=${DESTDIR:-}$file
  if [[ -e $file || -L $file ]]; then
    rm -f -- "$file"
    echo "removed $file"
  fi
  folder=$(dirname -- "$file")
  [[ $(basename -- "$folder") == quote-file-tools ]] && own_folders+=("$folder")
done <"$manifest"
# The folders made by the installs, children before their parents.
if [[ -n $made && -f $made ]]; then
  while IFS= read -r folder; do own_folders+=("$folder"); done < <(sort -r "$made")
fi
for folder in "${own_folders[@]}"; do
  if rmdir -- "$folder" 2>/dev/null; then echo "removed $folder/"; fi
done
rm -f -- "$manifest" ${made:+"$made"}
