#!/usr/bin/env bash
# bench/headline.sh on a small report: the summary written between the
# README's marks with the rest of the file kept, its figures those of the
# tables as written, and --check failing on a figure changed by hand, on a
# missing mark and on a table the summary does not know.
set -euo pipefail
headline=${1:-$(dirname "$0")/../../bench/headline.sh}
dir=$(mktemp -d "${TMPDIR:-/tmp}/headline_test.XXXXXX")
trap 'rm -rf "$dir"' EXIT
failed=0
fail() {
  echo "headline_test: $*" >&2
  failed=1
}
# shellcheck disable=SC2016  # backquotes of Markdown, not of the shell
begin='<!-- The summary below is written by `make bench` from docs/benchmarks.md (bench/headline.sh). -->'
# shellcheck disable=SC2016
end='<!-- End of the summary written by `make bench`. -->'

cat >"$dir/benchmarks.md" <<'MD'
# Benchmarks

Made by `make bench` on 2027-01-03 09:40 UTC. Each time is the median of 3 runs.

| machine | |
| --- | --- |
| CPU | Some CPU, 4 cores |
| kernel | Linux 6.1.0 x86_64 |
| load average (1, 5, 15 min) | 1.50 1.20 1.00 at the start, 2.25 1.40 1.10 at the end |

| tool | version |
| --- | --- |
| quarlen, fixer | commit abc1234, Release, c++ 12.2.0 |

## fixer: the symbol file split (menu choice 1)

| data.out | tool | median s | M records/s | peak RSS MB | time / fixer's |
| --- | --- | ---: | ---: | ---: | ---: |
| 1M records | **fixer** | 0.100 | 10.000 | 3.5 | 1.00 |
| 1M records | mawk | 0.450 | 2.222 | 2.4 | 4.50 |
| 1M records | DuckDB, all cores | 0.400 | 2.500 | 372.5 | 4.00 |

## fixer: the split of records sorted by date (menu choice 1)

| data.out | tool | median s | M records/s | peak RSS MB | time / fixer's |
| --- | --- | ---: | ---: | ---: | ---: |
| 1M records | **fixer** | 0.175 | 5.714 | 14.5 | 1.00 |
| 1M records | mawk, kept open | 7.000 | 0.143 | 11.1 | 40.00 |

## Checks

- same: the mawk split's files beside fixer's on 1M records
MD
printf '%s\n' "# Tools" "" "## Benchmarks" "" "$begin" "an old summary" "$end" "" "Text after." >"$dir/README.md"

"$headline" --into "$dir/README.md" "$dir/benchmarks.md" || fail "--into failed"
want=$(cat <<TEXT
# Tools

## Benchmarks

$begin
Measured by \`make bench\` on 2027-01-03 09:40 UTC at commit abc1234, on Some
CPU, 4 cores, Linux, at a load average of 1.50 at the start and 2.25 at the
end; each time is the median of 3 runs, all inputs in the page cache. The
figures below are those of [docs/benchmarks.md](docs/benchmarks.md), which
names the versions and the commands, and of the chart above:

- The split of choice 1, the records of a symbol together, time over fixer's:
  on 1M records, fixer 0.100 s (3.5 MB peak RSS), mawk 4.50, DuckDB (all
  cores) 4.00.
- The same records sorted by date, each record to another file, time over
  fixer's: on 1M records, fixer 0.175 s (14.5 MB peak RSS), mawk (kept open)
  40.00.
- fixer on the records sorted by date, time over its own on the same records
  grouped by symbol: 1.75 on 1M records.

$end

Text after.
TEXT
)
[[ $(cat "$dir/README.md") == "$want" ]] ||
  fail "--into wrote another README:$(diff <(echo "$want") "$dir/README.md")"
"$headline" --check "$dir/README.md" "$dir/benchmarks.md" 2>/dev/null || fail "--check refused the README just written"

# Each row: what is done to the README or the report, and what --check must then do.
while IFS='|' read -r name file edit; do
  cp "$dir/README.md" "$dir/case.md"
  cp "$dir/benchmarks.md" "$dir/case_benchmarks.md"
  sed -i "$edit" "$dir/case$file.md"
  if "$headline" --check "$dir/case.md" "$dir/case_benchmarks.md" 2>/dev/null; then
    fail "$name: --check passed"
  fi
done <<'CASES'
a figure changed in the README|| s/mawk 4\.50/mawk 4.5/
a figure changed in the report|_benchmarks| s/| 4\.50 |/| 4.60 |/
the end mark missing|| /End of the summary/d
the marks twice|| $ a <!-- End of the summary written by `make bench`. -->
a table the summary does not know|_benchmarks| $ a ## Another table\n\n| data.out | tool |\n| --- | --- |\n| 1M records | **fixer** |
CASES

[[ $failed == 0 ]] || exit 1
echo "headline_test: OK"
