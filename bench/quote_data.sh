# The CSV data of the quarlen benchmarks (sourced from bash, after
# bench/lib.sh and bench_start).

# Quote lines, CR LF ended: a quoted name with a comma, a date, a quoted
# price with a thousands comma, more prices and a volume. A 1 MB piece is
# made once and repeated up to the size.
make_input() {  # file mb
  local piece=$BENCH_TMP/piece.csv
  if [[ ! -s $piece ]]; then
    mawk 'BEGIN {
      srand(7); ORS = "\r\n";
      while (n < 1000000) {
        line = sprintf("\"ACME %d, Inc.\",2026-12-%02d,\"%d,%03d.%02d\",%d.%d,%d.125,%d.5,%d",
                       int(rand() * 1000), 1 + int(rand() * 28), int(rand() * 99),
                       int(rand() * 1000), int(rand() * 100), int(rand() * 500),
                       int(rand() * 10), int(rand() * 700), int(rand() * 300),
                       int(rand() * 9999999));
        print line; n += length(line) + 2
      } }' >"$piece"
  fi
  local count=$((($2 * 1000000 + $(stat -c %s "$piece") - 1) / $(stat -c %s "$piece")))
  for ((i = 0; i < count; i++)); do cat "$piece"; done >"$1"
}

# make_input, then the file read twice, so that it is in the page cache.
make_cached_input() {  # file mb
  make_input "$1" "$2"
  cat "$1" >/dev/null
  cat "$1" >/dev/null
}
