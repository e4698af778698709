#!/usr/bin/env bash
# Menu choice 1 (the symbol file split) against mawk and gawk running a
# script that does the same split, side by side on the same generated
# data.out; each row is the median of RUNS runs, with the peak RSS. The
# awk outputs must equal fixer's files byte for byte.
#
# With tmux it also times choice 1 and choice 2 (which echoes every record
# on the screen) typed in a real 80x25 terminal; a tmux that cannot start
# leaves those rows out with a note.
#
# usage: bench/split_bench.sh [FIXER] [RECORDS ...]
#   FIXER    the fixer binary (default: build/release/fixer)
#   RECORDS  sizes of data.out in records (default: 1000000 5000000)
# Environment: that of bench/lib.sh.
#
# Each data.out holds about 2,000 symbols, records of a symbol together.
# fixer runs with redirected input: printf '1\r\n6\r\n' | fixer, in a
# folder holding only data.out. The exit status is 1 when an awk split and
# fixer's files disagree.
set -euo pipefail
LIB=$(realpath "$(dirname "$0")/lib.sh")
source "$LIB"

fixer=$(realpath "${1:-build/release/fixer}")
[[ $# -gt 0 ]] && shift
sizes=${*:-1000000 5000000}
[[ -x $fixer ]] || { echo "no fixer at $fixer (make build first)" >&2; exit 1; }
bench_start
work=$BENCH_TMP

awks="mawk"
bench_peer gawk gawk && awks="$awks gawk"
tmux_ok=0
if bench_peer tmux tmux; then
  if tmux -L "split_bench_probe_$$" -f /dev/null new-session -d true 2>/dev/null; then
    tmux_ok=1
    tmux -L "split_bench_probe_$$" kill-server 2>/dev/null || true
  else
    bench_note "tmux cannot start here: the rows in a terminal are skipped"
  fi
fi

# The same split in awk: symbol prefix of 6 in upper case + ".ASC", the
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

generate() {  # records
  mawk -v n="$1" 'BEGIN {
    ORS = "\r\n"; OFS = ""; per = int(n / 2000); if (per < 1) per = 1
    for (i = 0; i < n; i++) {
      sym = sprintf("S%04d", int(i / per))
      d = 930101 + (i % per)
      p = 100 + (i % 977) / 8
      # Multiples of 1/8 from 100 on print the same in awk and in fixer.
      print "\"" sym "\"," d "," p "," (p + 1.5) "," (p - 2.25) "," (p + 0.125) "," (1000 + i % 50000) "," (20 + i % 300)
    }
  }'
}

# The runners time one run in folder DIR, which holds data.out.
run_fixer() {
  cd "$DIR" && bench_once sh -c "printf '1\r\n6\r\n' | '$fixer' >/dev/null 2>&1"
  cd - >/dev/null
}
run_awk() {  # awk
  cd "$DIR" && bench_once "$1" -f "$work/split.awk" data.out
  cd - >/dev/null
}

# Types CHOICE and then 6 into fixer in a tmux pane of 80x25 in folder DIR;
# bench_once times fixer there and hands its figures back through a file.
run_in_tmux() {  # choice
  local sock="split_bench_$$" tries=0
  rm -f "$work/pane.txt"
  tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$DIR" bash -c \
    'source "$0"; BENCH_TMP=$1; bench_once "$2"; echo "$BENCH_NS $BENCH_KB" >"$1/pane.txt"' \
    "$LIB" "$work" "$fixer"
  # Keys typed before the program has set up its terminal would be read in
  # the terminal's line mode: wait for the menu first. The 6 is typed ahead
  # and waits in the terminal until the menu is back.
  until tmux -L "$sock" capture-pane -p 2>/dev/null | grep -q 'Exit'; do
    sleep 0.05
    ((++tries < 400)) || { tmux -L "$sock" kill-server; echo "no menu in tmux" >&2; exit 1; }
  done
  tmux -L "$sock" send-keys "$1" Enter 6 Enter
  # The session ends with the pane's command.
  while tmux -L "$sock" has-session 2>/dev/null; do sleep 0.02; done
  [[ -s $work/pane.txt ]] || { echo "fixer failed in tmux" >&2; exit 1; }
  read -r BENCH_NS BENCH_KB <"$work/pane.txt"
}

clear_split() { rm -f "$DIR"/*.ASC; }

status=0
for n in $sizes; do
  label="$((n / 1000))k records"
  ((n % 1000000)) || label="$((n / 1000000))M records"
  echo "== the split on $label, median of $RUNS"
  for tool in fixer $awks; do mkdir -p "$work/$tool"; done
  generate "$n" >"$work/fixer/data.out"
  DIR=$work/fixer
  bench_median clear_split run_fixer
  bench_row split "$label" fixer ours "$n" records
  for tool in $awks; do
    DIR=$work/$tool
    cp "$work/fixer/data.out" "$DIR/data.out"
    bench_median clear_split run_awk "$tool"
    bench_row split "$label" "$tool" peer "$n" records
    # The generated numbers need no reformatting, so the two must agree.
    same=same
    diff -r -q "$work/fixer" "$DIR" >/dev/null || { same=DIFFER; status=1; }
    bench_check check "$same" "the $tool split's files beside fixer's on $label"
    rm -rf "$DIR"
  done
  if ((tmux_ok)); then
    DIR=$work/fixer
    bench_median clear_split run_in_tmux 1
    bench_row screen "$label" "choice 1" ours "$n" records
    bench_median clear_split run_in_tmux 2
    bench_row screen "$label" "choice 2" peer "$n" records
  fi
  rm -rf "$work/fixer"
done
exit $status
