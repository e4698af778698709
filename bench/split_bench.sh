#!/usr/bin/env bash
# Menu choice 1 (the symbol file split) against mawk and gawk running a
# script that does the same split, side by side on the same generated
# data.out; each row is the median of RUNS runs, with the peak RSS. The
# rows that a goal compares are timed in turns, a run of each per round,
# PAIRED_RUNS rounds (bench_rounds in bench/lib.sh), and the goal holds the
# median of the rounds' ratios; the slow awk peers, which a goal outruns by
# far, take RUNS rounds of their own. The awk outputs must equal fixer's files
# byte for byte, and so must those of the least split: a C program that
# does only what the split must (bench/peers/least_split.c), the floor of
# the machine for these records. Beside them the
# splits of the data tools, each in its own layout of files, so not
# compared: DuckDB's COPY ... (PARTITION_BY ...) (from npm, on all cores)
# and Miller's split verb.
#
# With tmux it also times choice 1 and choice 2 (which echoes every record
# on the screen) typed in a real 80x25 terminal; a tmux that cannot start
# leaves those rows out with a note.
#
# usage: bench/split_bench.sh [FIXER] [RECORDS ...]
#   FIXER    the fixer binary (default: build/release/fixer)
#   RECORDS  sizes of data.out in records (default: 1000000 5000000)
# Environment: that of bench/lib.sh (BENCH_PEERS: see there).
#
# Each data.out holds about 2,000 symbols, records of a symbol together.
# fixer runs with redirected input (fixer <answers, a file holding
# "1\r\n6\r\n"), in a folder holding only data.out. The exit status is 1
# when an awk split and fixer's files disagree.
#
# Histories, as real downloads are: symbols listed and delisted over the
# days (a quarter trade to the end), a tenth of the days missing for each,
# sorted by date, split by choice 1 beside the same records grouped and
# beside the keep-open mawk script, with 2,000 and 50,000 symbols; and
# grouped records whose numbers are not in written form (dates of 8
# digits, volumes of 8 and 9, prices below 1), which fixer rewrites,
# beside the least split, which copies them (so its files differ: they are
# not compared).
#
# Two more cases, against an awk script that leaves its files open: the
# same records sorted by date (the symbols take turns, each record another
# file) split by choice 1, and a daily file (10,000 symbols once each)
# appended by choice 2 to 10,000 existing symbol files.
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
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/split_bench_probe_$$"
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

# The runners time one run in folder DIR, which holds data.out. fixer
# reads its answers from a file, as the least split is started alone: no
# shell and no printf beside it in the time.
run_fixer_choice() {  # choice
  [[ -f $work/answers_$1 ]] || printf '%s\r\n6\r\n' "$1" >"$work/answers_$1"
  cd "$DIR" && bench_once "$fixer" <"$work/answers_$1" >/dev/null 2>"$work/fixer.stderr"
  cd - >/dev/null
}
run_least() {
  cd "$DIR" && bench_once "$BENCH_PEERS/least_split"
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
  # The session ends with the pane's command; the server leaves its socket.
  while tmux -L "$sock" has-session 2>/dev/null; do sleep 0.02; done
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
  [[ -s $work/pane.txt ]] || { echo "fixer failed in tmux" >&2; exit 1; }
  read -r BENCH_NS BENCH_KB <"$work/pane.txt"
}

clear_split() { find "$DIR" -maxdepth 1 -name "*.ASC" -delete; }

# Puts the data.out made on standard input into each FOLDER, each a copy
# made alike: a file written line by line (by the generator) sits in the
# page cache in small pieces and reads slower than a copy, so the tools
# compared must each read a copy.
place_data() {  # folder...
  local folder
  cat >"$work/data.new"
  for folder in "$@"; do cp "$work/data.new" "$work/$folder/data.out"; done
  rm -f "$work/data.new"
}

# The daily file's symbol files as they were before the run.
restore_daily() { rm -f "$DIR"/*.ASC; cp "$DIR"/old/*.ASC "$DIR/"; cp "$DIR/old/data.out" "$DIR/"; }

# The cases of bench_rounds, each in a folder under $work that holds its
# data.out, readied by PREPARER before each run.
in_folder() {  # folder preparer prepare|run runner [args...]
  DIR=$work/$1
  if [[ $3 == prepare ]]; then "$2"; else "${@:4}"; fi
}
grouped_fixer() { in_folder fixer clear_split "$1" run_fixer_choice 1; }
grouped_mawk() { in_folder mawk clear_split "$1" run_awk mawk; }
grouped_least() { in_folder least clear_split "$1" run_least; }
sorted_fixer() { in_folder sorted_fixer clear_split "$1" run_fixer_choice 1; }
sorted_mawk() { in_folder sorted_mawk clear_split "$1" run_keep_open_awk ">"; }
screen_choice1() { in_folder fixer clear_split "$1" run_in_tmux 1; }
screen_choice2() { in_folder fixer clear_split "$1" run_in_tmux 2; }
history_sorted() { in_folder history_sorted clear_split "$1" run_fixer_choice 1; }
history_grouped() { in_folder history_grouped clear_split "$1" run_fixer_choice 1; }
history_mawk() { in_folder history_mawk clear_split "$1" run_keep_open_awk ">"; }
rewritten_fixer() { in_folder rewritten_fixer clear_split "$1" run_fixer_choice 1; }
rewritten_least() { in_folder rewritten_least clear_split "$1" run_least; }
daily_fixer() { in_folder daily_fixer restore_daily "$1" run_fixer_choice 2; }
daily_mawk() { in_folder daily_mawk restore_daily "$1" run_keep_open_awk ">>"; }

# The split as a user writes it for data in any order: `print > file`
# creates a file the first time and keeps it open, so each file is opened
# once (OP ">" for choice 1, ">>" for choice 2, which appends).
write_keep_open_awk() {
  cat >"$work/keep_open.awk" <<'AWK'
BEGIN { FS = ","; ORS = "\r\n" }
{
  sub(/\r$/, "")
  s = $1; gsub(/"/, "", s)
  if (!(s in file)) file[s] = toupper(substr(s, 1, 6)) ".ASC"
  line = $2 "," $7 "," $4 "," $5 "," $6 "," $3 "," $8
  if (op == ">") print line > file[s]; else print line >> file[s]
}
AWK
}

# The records of generate, one day of every symbol after another.
generate_sorted() {  # records
  mawk -v n="$1" 'BEGIN {
    ORS = "\r\n"; syms = 2000
    for (i = 0; i < n; i++) {
      sym = sprintf("S%04d", i % syms)
      d = 930101 + int(i / syms)
      p = 100 + (i % 977) / 8
      print "\"" sym "\"," d "," p "," (p + 1.5) "," (p - 2.25) "," (p + 0.125) "," (1000 + i % 50000) "," (20 + i % 300)
    }
  }'
}

# A history of SYMS symbols, sorted by date, up to RECORDS records: each
# symbol trades from its listing day to its delisting day (a quarter from
# the first day, a quarter to the end), a tenth of its days missing. The
# numbers are in written form, so that the awk split copies them as fixer
# writes them.
generate_history() {  # records syms
  mawk -v n="$1" -v syms="$2" 'BEGIN {
    ORS = "\r\n"; srand(25); days = int(2 * n / syms) + 1
    for (s = 0; s < syms; s++) {
      first[s] = s % 4 == 0 ? 0 : int(rand() * days * 0.7)
      last[s] = s % 4 == 1 ? days * 10 : first[s] + int(rand() * (days - first[s]))
    }
    for (d = 0; i < n; d++) {
      for (s = 0; s < syms && i < n; s++) {
        if (d < first[s] || d > last[s] || rand() < 0.1) continue
        p = 100 + (i % 977) / 8
        print "\"H" (10000 + s) "\"," (900101 + d) "," p "," (p + 1.5) "," (p - 2.25) "," (p + 0.125) "," (1000 + i % 50000) "," (20 + i % 300)
        i++
      }
    }
  }'
}

# The records of a download, grouped by symbol in the order of their first
# record (a stable sort by the symbol's first appearance).
group_records() {
  mawk '{ s = substr($0, 1, index($0, ",")); if (!(s in at)) { at[s] = ++k }; r[at[s]] = r[at[s]] $0 "\n" }
        END { ORS = ""; for (j = 1; j <= k; j++) print r[j] }'
}

# Grouped records whose numbers fixer must rewrite: 8-digit dates, volumes
# of 8 and 9 digits, prices below 1 with a leading zero.
generate_rewritten() {  # records
  mawk -v n="$1" 'BEGIN {
    ORS = "\r\n"; per = int(n / 2000); if (per < 1) per = 1
    for (i = 0; i < n; i++) {
      sym = sprintf("S%04d", int(i / per))
      p = (i % 977) / 1000
      print "\"" sym "\"," (19930104 + i % per) "," p "," (p + 0.5) "," "0.25," (p + 0.125) "," (10000000 + (i * 7919) % 900000000) "," (20 + i % 300)
    }
  }'
}

# A day of 10,000 symbols, and their symbol files of 250 earlier days.
generate_daily() {  # dir
  mawk -v dir="$1" 'BEGIN {
    ORS = "\r\n"
    for (s = 0; s < 10000; s++) {
      sym = sprintf("D%05d", s); p = 100 + (s % 977) / 8
      print "\"" sym "\",931231," p "," (p + 1.5) "," (p - 2.25) "," (p + 0.125) "," (1000 + s) ",20" >(dir "/data.out")
      for (d = 0; d < 250; d++) print "930101," p "," (p + 1.5) "," (p - 2.25) "," (p + 0.125) "," (1000 + d) ",20" >(dir "/" sym ".ASC")
      close(dir "/" sym ".ASC")
    }
  }'
}

# The open files of the awk script may pass the default limit of 1,024.
run_keep_open_awk() {  # op
  cd "$DIR" && bench_once sh -c "ulimit -n \$(ulimit -Hn); mawk -v op='$1' -f '$work/keep_open.awk' data.out"
  cd - >/dev/null
}

# Date-sorted records: choice 1 beside the keep-open script, on the sizes of
# the grouped rows, timed in the same rounds as those.
make_sorted() {  # records
  mkdir -p "$work/sorted_fixer" "$work/sorted_mawk"
  generate_sorted "$1" | place_data sorted_fixer sorted_mawk
}
sorted_rows() {  # records label
  local n=$1 label=$2 same=same
  bench_take sorted_fixer
  bench_row sorted "$label" fixer ours "$n" records
  SORTED_S=$BENCH_S SORTED_KB=$BENCH_KB
  bench_take sorted_mawk
  bench_row sorted "$label" "mawk, kept open" peer "$n" records
  SORTED_AWK_S=$BENCH_S
  diff -r -q "$work/sorted_fixer" "$work/sorted_mawk" >/dev/null || { same=DIFFER; status=1; }
  bench_check check "$same" "the keep-open mawk split's files beside fixer's on date-sorted $label"
  rm -rf "$work/sorted_fixer" "$work/sorted_mawk"
}

# The write calls of one run of choice 1 in DIR, by strace; empty without it.
count_writes() {
  command -v strace >/dev/null || return 0
  clear_split
  (cd "$DIR" && printf '1\r\n6\r\n' | strace -f -c -e trace=write -o "$work/strace.txt" "$fixer" >/dev/null 2>&1)
  mawk '$NF == "write" { print $4 }' "$work/strace.txt"
}

# A history of SYMS symbols on RECORDS records: choice 1 on it sorted by
# date and grouped, in turns, and beside the keep-open mawk script (left out
# for 50,000 symbols, whose open files a limit of 1,024 does not allow).
bench_history() {  # records syms label
  local n=$1 syms=$2 label=$3 same=same cases="history_sorted history_grouped" writes
  mkdir -p "$work/history_sorted" "$work/history_grouped"
  generate_history "$n" "$syms" | place_data history_sorted
  group_records <"$work/history_sorted/data.out" | place_data history_grouped
  bench_rounds $cases
  if ((syms <= 2000)); then
    mkdir -p "$work/history_mawk"
    place_data history_mawk <"$work/history_sorted/data.out"
    ROUNDS=$RUNS bench_rounds history_mawk
    cases="$cases history_mawk"
  fi
  bench_take history_sorted
  bench_row history "$label" "fixer, sorted by date" ours "$n" records
  HISTORY_S=$BENCH_S
  peak "$BENCH_KB"
  bench_take history_grouped
  bench_row history "$label" "fixer, grouped" peer "$n" records
  HISTORY_GROUPED_S=$BENCH_S
  peak "$BENCH_KB"
  # A file is the same whichever order its records come in.
  cp "$work/history_sorted/data.out" "$work/history_grouped/data.out"
  diff -r -q "$work/history_sorted" "$work/history_grouped" >/dev/null || { same=DIFFER; status=1; }
  bench_check check "$same" "fixer's files of the history sorted by date beside those of it grouped, $label"
  bench_ratio history_sorted history_grouped
  goal "$BENCH_RATIO <= 2" "$label: choice 1 on a history sorted by date at most 2x its time on the same records grouped ($(ratios) $HISTORY_S s against $HISTORY_GROUPED_S s)"
  if [[ $cases == *history_mawk* ]]; then
    bench_take history_mawk
    bench_row history "$label" "mawk, kept open" peer "$n" records
    same=same
    diff -r -q "$work/history_sorted" "$work/history_mawk" >/dev/null || { same=DIFFER; status=1; }
    bench_check check "$same" "the keep-open mawk split's files beside fixer's on the history, $label"
    goal "$BENCH_S >= 5 * $HISTORY_S" "$label: choice 1 on a history sorted by date at least 5x faster than the keep-open mawk script ($HISTORY_S s against $BENCH_S s)"
  fi
  # The writes are counted where the goal asks for them: under strace the
  # million openings of the 50,000 symbols take minutes.
  DIR=$work/history_sorted
  writes=
  ((syms <= 2000)) && writes=$(count_writes)
  if [[ -n $writes ]]; then
    goal "20 * $writes <= $n" "$label: at most one write per 20 records on the history sorted by date ($writes writes)"
  fi
  rm -rf "$work/history_sorted" "$work/history_grouped" "$work/history_mawk"
}

# Grouped records whose numbers fixer rewrites, beside the least split,
# which copies them: timed only.
bench_rewritten() {  # records label
  [[ -n $least ]] || return 0
  mkdir -p "$work/rewritten_fixer" "$work/rewritten_least"
  generate_rewritten "$1" | place_data rewritten_fixer rewritten_least
  bench_rounds rewritten_fixer rewritten_least
  bench_take rewritten_fixer
  bench_row rewritten "$2" fixer ours "$1" records
  local ours=$BENCH_S
  peak "$BENCH_KB"
  bench_take rewritten_least
  bench_row rewritten "$2" "C, least split (copies)" peer "$1" records
  bench_ratio rewritten_fixer rewritten_least
  goal "$BENCH_RATIO <= 1.5" "$2: choice 1 on grouped records it must rewrite at most 1.5x the least split ($(ratios) $ours s against $BENCH_S s)"
  rm -rf "$work/rewritten_fixer" "$work/rewritten_least"
}

# The daily file: choice 2 appends one line to each of 10,000 files.
bench_daily() {
  local label="10,000 symbols" same=same tool
  for tool in fixer mawk; do
    mkdir -p "$work/daily_$tool/old"
    generate_daily "$work/daily_$tool/old"
  done
  bench_rounds daily_fixer daily_mawk
  bench_take daily_fixer
  bench_row daily "$label" fixer ours 10000 records
  DAILY_S=$BENCH_S DAILY_KB=$BENCH_KB
  bench_take daily_mawk
  bench_row daily "$label" "mawk, kept open" peer 10000 records
  DAILY_AWK_S=$BENCH_S
  diff -r -q "$work/daily_fixer" "$work/daily_mawk" >/dev/null || { same=DIFFER; status=1; }
  bench_check check "$same" "the keep-open mawk append's files beside fixer's on the daily file"
  rm -rf "$work/daily_fixer" "$work/daily_mawk"
}

# The goals of the split on one size (LABEL): GROUPED_S and the others
# are the figures of its rows. A goal between two cases timed in the same
# rounds holds the median of the rounds' ratios (bench_ratio).
goal() {  # holds text
  local s=miss
  mawk "BEGIN { exit !($1) }" && s=ok
  bench_check goal "$s" "$2"
}
# The words of the last bench_ratio, for a goal's text.
ratios() {
  echo "median of the rounds' ratios $BENCH_RATIO, $BENCH_RATIO_LOW to $BENCH_RATIO_HIGH; medians"
}
size_goals() {  # label
  if [[ -n ${LEAST_S:-} ]]; then
    bench_ratio grouped_fixer grouped_least
    goal "$BENCH_RATIO <= 1.15" "$1: choice 1 on grouped data at most 1.15x the least split ($(ratios) $GROUPED_S s against $LEAST_S s)"
  fi
  goal "$SORTED_AWK_S >= 5 * $SORTED_S" "$1: choice 1 on date-sorted data at least 5x faster than the keep-open mawk script ($SORTED_S s against $SORTED_AWK_S s)"
  bench_ratio sorted_fixer grouped_fixer
  goal "$BENCH_RATIO <= 2" "$1: choice 1 on date-sorted data at most 2x its time on the same records grouped ($(ratios) $SORTED_S s against $GROUPED_S s)"
  if [[ -n ${CHOICE2_S:-} ]]; then
    bench_ratio screen_choice2 screen_choice1
    goal "$BENCH_RATIO <= 2" "$1: choice 2 in an 80x25 tmux terminal at most 2x choice 1 ($(ratios) $CHOICE2_S s against $CHOICE1_S s)"
  fi
}
# The goals over all sizes: the daily file, and fixer's peak RSS, under
# 16 MB and flat (within a tenth) from the smallest size to the largest.
final_goals() {
  goal "$DAILY_S <= $DAILY_AWK_S" "choice 2 on the daily file no slower than the keep-open mawk script ($DAILY_S s against $DAILY_AWK_S s)"
  goal "$PEAK_KB < 16384" "peak RSS of fixer under 16 MB in every case ($((PEAK_KB / 1024)) MB at most)"
  goal "$LAST_PEAK_KB <= 1.1 * $FIRST_PEAK_KB" "peak RSS of fixer flat over the sizes ($FIRST_PEAK_KB KB on the smallest, $LAST_PEAK_KB KB on the largest)"
}
peak() { ((${1:-0} > PEAK_KB)) && PEAK_KB=$1; ((${1:-0} > SIZE_PEAK_KB)) && SIZE_PEAK_KB=$1; return 0; }

write_keep_open_awk
PEAK_KB=0
# The data tools' splits. DuckDB writes a folder per symbol prefix
# (f=ABC/data_0.csv) with the columns reordered and CR LF; Miller writes
# split_SYMBOL.csv per symbol with the columns reordered after the symbol,
# which it keeps, and LF. Neither appends to files of an earlier run.
split_peers="" least=""
find_split_peers() {
  bench_peers_dir "$fixer"
  if bench_c_peer least_split least_split.c; then
    least=grouped_least
  else
    bench_note "bench/peers/least_split.c cannot be built (no C compiler): its row is skipped"
  fi
  bench_npm_peer DuckDB @duckdb/node-api && split_peers="$split_peers DuckDB"
  bench_peer mlr miller && split_peers="$split_peers Miller"
  return 0
}
clear_peer_split() { rm -rf "$DIR/out" "$DIR"/split_*.csv; }
run_peer_split() {  # tool
  cd "$DIR"
  case $1 in
    DuckDB) bench_once node "$BENCH_PEERS/duckdb_split.mjs" data.out out ;;
    Miller) bench_once mlr --csv --implicit-csv-header --headerless-csv-output \
      cut -o -f 1,2,7,4,5,6,3,8 then split -g 1 data.out ;;
  esac
  cd - >/dev/null
}
split_peer_rows() {  # label records
  local tool
  for tool in $split_peers; do
    DIR=$work/$tool
    mkdir -p "$DIR"
    cp "$work/fixer/data.out" "$DIR/data.out"
    bench_median clear_peer_split run_peer_split "$tool"
    bench_row split "$1" "$(bench_name "$tool")" peer "$2" records
    rm -rf "$DIR"
  done
}
find_split_peers

# "20k records", "1M records".
records_label() {  # records
  if (($1 % 1000000)); then echo "$(($1 / 1000))k records"; else echo "$(($1 / 1000000))M records"; fi
}

status=0
FIRST_PEAK_KB=
for n in $sizes; do
  SIZE_PEAK_KB=0
  label=$(records_label "$n")
  echo "== the split on $label, median of $RUNS runs, $PAIRED_RUNS rounds where a goal compares"
  for tool in fixer least $awks; do mkdir -p "$work/$tool"; done
  # shellcheck disable=SC2086  # the awks, a word each
  generate "$n" | place_data fixer least $awks
  make_sorted "$n"
  # The two sides of each goal of the size are timed in the same rounds:
  # fixer grouped and sorted by date and the least split; the awk scripts
  # in rounds of their own.
  bench_rounds grouped_fixer $least sorted_fixer
  ROUNDS=$RUNS bench_rounds grouped_mawk sorted_mawk
  bench_take grouped_fixer
  bench_row split "$label" fixer ours "$n" records
  GROUPED_S=$BENCH_S
  peak "$BENCH_KB"
  if [[ -n $least ]]; then
    bench_take grouped_least
    bench_row split "$label" "C, least split" peer "$n" records
    LEAST_S=$BENCH_S
    same=same
    diff -r -q "$work/fixer" "$work/least" >/dev/null || { same=DIFFER; status=1; }
    bench_check check "$same" "the least split's files beside fixer's on $label"
  fi
  rm -rf "$work/least"
  for tool in $awks; do
    DIR=$work/$tool
    if [[ $tool == mawk ]]; then
      bench_take grouped_mawk
      MAWK_S=$BENCH_S
    else
      bench_median clear_split run_awk "$tool"
    fi
    bench_row split "$label" "$tool" peer "$n" records
    # The generated numbers need no reformatting, so the two must agree.
    same=same
    diff -r -q "$work/fixer" "$DIR" >/dev/null || { same=DIFFER; status=1; }
    bench_check check "$same" "the $tool split's files beside fixer's on $label"
    rm -rf "$DIR"
  done
  split_peer_rows "$label" "$n"
  if ((tmux_ok)); then
    bench_rounds screen_choice1 screen_choice2
    bench_take screen_choice1
    bench_row screen "$label" "choice 1" ours "$n" records
    CHOICE1_S=$BENCH_S
    peak "$BENCH_KB"
    bench_take screen_choice2
    bench_row screen "$label" "choice 2" peer "$n" records
    CHOICE2_S=$BENCH_S
    peak "$BENCH_KB"
  fi
  rm -rf "$work/fixer"
  sorted_rows "$n" "$label"
  peak "$SORTED_KB"
  bench_history "$n" 2000 "history of 2,000 symbols, $label"
  bench_rewritten "$n" "$label"
  size_goals "$label"
  FIRST_PEAK_KB=${FIRST_PEAK_KB:-$SIZE_PEAK_KB}
  LAST_PEAK_KB=$SIZE_PEAK_KB
done
bench_history "${sizes%% *}" 50000 "history of 50,000 symbols, $(records_label "${sizes%% *}")"
bench_daily
peak "$DAILY_KB"
final_goals
exit $status
