#!/usr/bin/env bash
# Makes DIR a fresh demo folder: the sample data.out, tr.asc and a
# datafix.bat that calls quarlen, nothing else.
set -euo pipefail
dir=${1:?usage: seed_demo.sh DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$dir"
mkdir -p "$dir"
cp "$root"/demo/data.out "$root"/demo/tr.asc "$root"/demo/datafix.bat "$dir"/
