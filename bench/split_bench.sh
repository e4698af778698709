#!/bin/sh
# Menu choice 1 (the symbol file split) against a mawk script that does the
# same split, side by side on the same generated data.out, and the peak
# memory of fixer for two sizes.
#
# With tmux installed it also times choice 1 and choice 2 (which echoes
# every record on the screen) typed in a real 80x25 terminal.
#
# usage: bench/split_bench.sh [FIXER] [RECORDS ...]
#   FIXER    the fixer binary (default: build/release/fixer)
#   RECORDS  sizes of data.out in records (default: 1000000 5000000)
#
# Each data.out holds about 2,000 symbols, records of a symbol together.
# fixer runs with redirected input: printf '1\r\n6\r\n' | fixer, in a fresh
# temporary folder. Needs mawk and GNU time (/usr/bin/time).
set -eu

fixer=${1:-build/release/fixer}
[ $# -gt 0 ] && shift
sizes=${*:-1000000 5000000}
fixer=$(cd "$(dirname "$fixer")" && pwd)/$(basename "$fixer")
command -v mawk >/dev/null || { echo "mawk is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same split in mawk: symbol prefix of 6 in upper case + ".ASC", the
# columns in the order 2,7,4,5,6,3,8, CR LF; a file is created the first
# time the run opens it and appended to when it comes back. The numbers are
# copied as text (fixer parses and formats each one).
cat >"$work/split.awk" <<'AWK'
BEGIN { FS = ","; ORS = "\r\n" }
{
  sub(/\r$/, "")
  s = $1; gsub(/"/, "", s)
  if (s != prev) {
    if (out != "") close(out)
    out = toupper(substr(s, 1, 6)) ".ASC"
    mode = (out in seen) ? ">>" : ">"
    seen[out] = 1
    prev = s
  }
  line = $2 "," $7 "," $4 "," $5 "," $6 "," $3 "," $8
  if (mode == ">") print line > out; else print line >> out
}
AWK

generate() {
  mawk -v n="$1" 'BEGIN {
    ORS = "\r\n"; OFS = ""; per = int(n / 2000); if (per < 1) per = 1
    for (i = 0; i < n; i++) {
      sym = sprintf("S%04d", int(i / per))
      d = 930101 + (i % per)
      p = 100 + (i % 977) / 8
      # Multiples of 1/8 from 100 on print the same in mawk and in fixer.
      print "\"" sym "\"," d "," p "," (p + 1.5) "," (p - 2.25) "," (p + 0.125) "," (1000 + i % 50000) "," (20 + i % 300)
    }
  }'
}

# Runs "$@" in folder $1; prints "seconds peak_kb".
timed() {
  dir=$1; shift
  (cd "$dir" && /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>&1) \
    || { echo "failed: $*" >&2; exit 1; }
  cat "$work/time.txt"
}

# Types CHOICE and then 6 into fixer in a tmux pane of 80x25 running in
# folder $1; prints "seconds peak_kb" of the whole run.
in_tmux() {
  dir=$1 choice=$2 sock="split_bench_$$"
  rm -f "$work/time.txt"
  tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$dir" \
    "/usr/bin/time -f '%e %M' -o '$work/time.txt' '$fixer'"
  # Keys typed before the program has set up its terminal would be read in
  # the terminal's line mode: wait for the menu first. The 6 is typed ahead
  # and waits in the terminal until the menu is back.
  until tmux -L "$sock" capture-pane -p 2>/dev/null | grep -q 'Exit'; do sleep 0.05; done
  tmux -L "$sock" send-keys "$choice" Enter 6 Enter
  tries=0
  while [ ! -s "$work/time.txt" ]; do
    sleep 0.1
    tries=$((tries + 1))
    [ $tries -lt 3000 ] || { tmux -L "$sock" kill-server; echo "no end in tmux" >&2; exit 1; }
  done
  tmux -L "$sock" kill-server 2>/dev/null || true
  cat "$work/time.txt"
}

printf '%-10s %-14s %10s %10s %8s %12s\n' records what seconds peak_kb ratio files_equal
for n in $sizes; do
  mkdir -p "$work/f" "$work/a"
  generate "$n" >"$work/f/data.out"
  cp "$work/f/data.out" "$work/a/data.out"
  set -- $(timed "$work/f" sh -c "printf '1\r\n6\r\n' | '$fixer'")
  f_s=$1 f_kb=$2
  set -- $(timed "$work/a" mawk -f "$work/split.awk" data.out)
  a_s=$1 a_kb=$2
  # The generated numbers need no reformatting, so the two must agree.
  same=yes
  for f in "$work"/f/*.ASC; do
    cmp -s "$f" "$work/a/$(basename "$f")" || same=no
  done
  [ "$(ls "$work/f" | wc -l)" = "$(ls "$work/a" | wc -l)" ] || same=no
  ratio=$(mawk -v a="$a_s" -v f="$f_s" 'BEGIN { if (f > 0) printf "%.1f", a / f; else print "inf" }')
  printf '%-10s %-14s %10s %10s %8s %12s\n' "$n" fixer "$f_s" "$f_kb" "${ratio}x" "$same"
  printf '%-10s %-14s %10s %10s\n' "$n" mawk "$a_s" "$a_kb"
  if command -v tmux >/dev/null; then
    rm -f "$work"/f/*.ASC
    set -- $(in_tmux "$work/f" 1)
    t1=$1
    rm -f "$work"/f/*.ASC
    set -- $(in_tmux "$work/f" 2)
    t2=$1 t2_kb=$2
    ratio=$(mawk -v a="$t2" -v f="$t1" 'BEGIN { if (f > 0) printf "%.2f", a / f; else print "inf" }')
    printf '%-10s %-14s %10s %10s\n' "$n" "choice 1 tmux" "$t1" ""
    printf '%-10s %-14s %10s %10s %8s\n' "$n" "choice 2 tmux" "$t2" "$t2_kb" "${ratio}x"
  fi
  rm -rf "$work/f" "$work/a"
done
