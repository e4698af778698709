#!/usr/bin/env bash
# Starts fixer in a fresh demo folder under the build tree, seeded with a
# sample data.out, tr.asc and a datafix.bat that calls quarlen.
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
demo="$build/demo"
"$root/scripts/seed_demo.sh" "$demo"
cd "$demo"
echo "Demo folder: $demo"
export PATH="$build:$PATH"
exec "$build/fixer"
