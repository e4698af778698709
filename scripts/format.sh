#!/usr/bin/env bash
# Formats the C++ sources with clang-format and the project's .clang-format
# (Google style, 100 columns). `format.sh check` changes nothing and fails,
# naming the files, when a file is not formatted; `format.sh` rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "format: installing clang-format (the formatter of the C++ sources)"
  scripts/apt_install.sh clang-format
fi
mapfile -t files < <(git ls-files '*.cc' '*.h')
if [ "${1:-}" = check ]; then
  unformatted=()
  for f in "${files[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
  done
  if [ ${#unformatted[@]} -gt 0 ]; then
    echo "format: not formatted (run make format): ${unformatted[*]}" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files formatted"
else
  clang-format -i "${files[@]}"
fi
