#!/usr/bin/env bash
# Writes benchmarks.md (tables) and, with gnuplot, benchmarks.png (a bar
# chart of the throughputs) into OUT_DIR from the lines that the benchmark
# scripts noted in RESULTS (see bench/lib.sh): info and version lines from
# scripts/bench.sh, rows, checks, goals and notes. RAW, when given, is the
# console output of the Google Benchmark cases, kept in a folded section.
#
# usage: bench/report.sh RESULTS OUT_DIR [RAW]
set -euo pipefail
results=$1 out=$2 raw=${3:-}
mkdir -p "$out"
md=$out/benchmarks.md png=$out/benchmarks.png
chart=0
command -v gnuplot >/dev/null 2>&1 && chart=1

# The tables. A row's ratio is its time over the time of the group's own
# program (the row whose role is ours) on the same input.
mawk -F '\t' -v chart="$chart" '
function mb(kb) { return sprintf("%.1f", kb / 1024) }
function rate(i) {
  if (unit[i] == "bytes") return sprintf(amount[i] / 1e6 / secs[i] < 100 ? "%.1f" : "%.0f", amount[i] / 1e6 / secs[i])
  return sprintf("%.3f", amount[i] / 1e6 / secs[i])
}
function table(sec, title, what, rate_head, about,    i) {
  if (!(sec in seen)) return
  printf "## %s\n\n%s\n\n", title, about
  printf "| %s | tool | median s | best to worst s | %s | peak RSS MB | time / %s\x27s |\n", what, rate_head, ours_name[sec]
  print "| --- | --- | ---: | ---: | ---: | ---: | ---: |"
  for (i = 1; i <= n; i++) {
    if (section[i] != sec) continue
    ref = ours[sec, size[i]]
    ratio = ref == "" ? "-" : sprintf("%.2f", secs[i] / secs[ref])
    name = role[i] == "ours" ? "**" tool[i] "**" : tool[i]
    spread = best[i] == "" ? "-" : sprintf("%.3f to %.3f", best[i], worst[i])
    printf "| %s | %s | %.3f | %s | %s | %s | %s |\n", size[i], name, secs[i], spread, rate(i), mb(kb[i]), ratio
  }
  print ""
}
function list(kind, title,    i, any) {
  for (i = 1; i <= nl; i++) if (lkind[i] == kind) any = 1
  if (!any) return
  printf "## %s\n\n", title
  for (i = 1; i <= nl; i++) if (lkind[i] == kind) printf "- %s%s\n", lstatus[i], ltext[i]
  print ""
}
$1 == "info" { info[$2] = $3 }
$1 == "version" { nv++; vtool[nv] = $2; vtext[nv] = $3 }
$1 == "row" {
  n++; section[n] = $2; size[n] = $3; tool[n] = $4; role[n] = $5
  secs[n] = $6; kb[n] = $7; amount[n] = $8; unit[n] = $9; best[n] = $10; worst[n] = $11; seen[$2] = 1
  if ($5 == "ours") { ours[$2, $3] = n; ours_name[$2] = $4 }
}
$1 == "check" || $1 == "goal" { nl++; lkind[nl] = $1; lstatus[nl] = $2 ": "; ltext[nl] = $3 }
$1 == "note" { nl++; lkind[nl] = "note"; lstatus[nl] = ""; ltext[nl] = $2 }
END {
  print "# Benchmarks\n"
  runs = info["runs"] == 1 ? "from one run" : "the median of " info["runs"] " runs"
  if (info["paired_runs"] != "" && info["paired_runs"] != info["runs"])
    runs = runs " (of " info["paired_runs"] " rounds where a goal compares two rows)"
  printf "Made by `%s` on %s. Each time is %s.\n", info["command"], info["date"], runs
  print "The data are generated anew (seeded) in a temporary folder, and the inputs"
  print "are read from the page cache. Peak RSS is that of GNU time"
  print "(`/usr/bin/time -f %M`), the largest of the runs; \"best to worst\" is the spread"
  print "of the runs. `make bench RUNS=5` takes more runs; `make bench-smoke` runs the same"
  print "on tiny data, once, and leaves this file alone.\n"
  print "| machine | |\n| --- | --- |"
  printf "| CPU | %s, %s cores |\n| kernel | %s |\n| memory | %s |\n", info["cpu"], info["cores"], info["kernel"], info["memory"]
  printf "| load average (1, 5, 15 min) | %s at the start, %s at the end |\n", info["load_start"], info["load_end"]
  printf "| file system of the data | %s |\n\n", info["fs"]
  print "| tool | version |\n| --- | --- |"
  for (i = 1; i <= nv; i++) printf "| %s | %s |\n", vtool[i], vtext[i]
  print ""
  if (chart) print "![Throughput of quarlen and fixer beside their peers](benchmarks.png)\n"
  table("csv", "quarlen: CSV to tab-separated text", "input, condition", "MB/s",
        "`quarlen IN OUT` beside `cat` (the copy limit), `tr \x27,\x27 \x27\\t\x27` (not quote-aware), a\n" \
        "quote-aware mawk script, a C program on libcsv (`bench/peers/libcsv_to_tsv.c`),\n" \
        "DuckDB (`COPY (SELECT * FROM read_csv(...)) TO ... (DELIMITER \x27\\t\x27, QUOTE \x27\x27)`)\n" \
        "and Polars (`readCSV` then `writeCSV`, the whole file in memory), both from npm on\n" \
        "Node.js and on all cores, Miller (`mlr --icsv --otsv --implicit-csv-header\n" \
        "--headerless-tsv-output cat`) and csvkit (`csvformat -T`, on the smallest file only:\n" \
        "it is slow), each writing to a file. libcsv and the awk scripts run on one core,\n" \
        "quarlen on up to four threads (its scans side by side, beside its writing). The lines are\n" \
        "quoted CSV with CR LF ends; \"cached\": the input is read from the page cache.")
  table("split", "fixer: the symbol file split (menu choice 1)", "data.out", "M records/s",
        "`fixer <answers` (a file of the two lines 1 and 6) in a folder holding `data.out`\n" \
        "(about 2,000 symbols, the records of a symbol together), beside mawk and gawk running a script\n" \
        "that does the same split into the same files, a C program that does the least the\n" \
        "split can do (`bench/peers/least_split.c`: the fields cut by memchr, each file\n" \
        "created, written from one buffer and closed, no check; the floor of the machine),\n" \
        "DuckDB\x27s `COPY ... TO ...\n" \
        "(PARTITION_BY (f))` (from npm on Node.js, on all cores: a folder per symbol) and\n" \
        "Miller\x27s `split -g 1` (a file per symbol). The data tools write their own layout of\n" \
        "files, so their files are not compared. `data.out` is in the page cache. fixer and\n" \
        "the C program are timed in turns, a run of each per round, in the same rounds as\n" \
        "fixer\x27s date-sorted row below; so are the rows that a goal compares in the other\n" \
        "tables. Such a goal holds the median of the rounds\x27 ratios (see Goals). The awk\n" \
        "scripts take rounds of their own.")
  table("sorted", "fixer: the split of records sorted by date (menu choice 1)", "data.out", "M records/s",
        "The records of the split above in the order of a history download, one day of every\n" \
        "symbol after another (each record goes to another file), beside a mawk script that\n" \
        "leaves its files open (`print > file`).")
  table("history", "fixer: histories, symbols listed and delisted (menu choice 1)", "data.out", "M records/s",
        "Histories sorted by date: each symbol trades from its listing day to its delisting day\n" \
        "(a quarter from the first day, a quarter to the end), a tenth of its days missing;\n" \
        "beside the same records grouped by symbol and the keep-open mawk script (not run\n" \
        "on 50,000 symbols). fixer\x27s two rows are timed in turns.")
  table("rewritten", "fixer: grouped records whose numbers are rewritten (menu choice 1)", "data.out", "M records/s",
        "Dates of 8 digits, volumes of 8 and 9 digits and prices below 1, which fixer rewrites\n" \
        "in its number form, beside the least split, which copies them (its files differ).")
  table("daily", "fixer: a daily file appended to existing symbol files (menu choice 2)", "data.out", "M records/s",
        "10,000 symbols once each, appended to 10,000 symbol files of 250 lines, beside the same\n" \
        "mawk script appending (`print >> file`).")
  table("screen", "The split with its echo, in an 80x25 tmux terminal", "data.out", "M records/s",
        "Menu choice 2 (every record echoed on the screen) beside choice 1, both typed into\n" \
        "fixer in a real 80x25 terminal; the time is the whole run of fixer.")
  list("check", "Checks")
  list("goal", "Goals (each on the input it names, or on every one)")
  list("note", "Notes")
}' "$results" >"$md"

# quarlen beside the copy (bench/quarlen_copy.sh): its own table, with the
# user and system time and the threads of each run.
mawk -F '\t' '
$1 == "copy" { n++; size[n] = $2; tool[n] = $3; secs[n] = $4; best[n] = $5; user[n] = $6
  sys[n] = $7; kb[n] = $8; threads[n] = $9; amount[n] = $10; worst[n] = $11; ratio[n] = $12
  low[n] = $13; high[n] = $14 }
END {
  if (!n) exit
  print "## quarlen beside the copy\n"
  print "`quarlen IN OUT` beside `cat IN >OUT`, `dd if=IN of=OUT bs=256k` and the write alone"
  print "(`dd if=/dev/zero of=OUT bs=256k`, as many bytes as quarlen writes), each writing a new"
  print "file, the input in the page cache; the tools take turns run after run, so that"
  print "the changing load of the machine meets them alike, and each run is compared with"
  print "cat\x27s run of the same round. \"quarlen, one core\" is quarlen under `taskset` to"
  print "one processor, which takes its single-threaded way. Times are medians, with the"
  print "best and the worst run; the ratio to cat is the median of the rounds\x27 ratios, with"
  print "their range; threads are the most seen in the process during a run.\n"
  print "| input | tool | median s | best to worst s | MB/s | user s | system s | peak RSS MB | threads | time / cat\x27s (range) |"
  print "| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
  for (i = 1; i <= n; i++) {
    name = tool[i] == "quarlen" ? "**quarlen**" : tool[i]
    printf "| %s | %s | %.3f | %.3f to %.3f | %.0f | %.3f | %.3f | %.1f | %d | %.2f (%.2f to %.2f) |\n",
      size[i], name, secs[i], best[i], worst[i], amount[i] / 1e6 / secs[i], user[i], sys[i],
      kb[i] / 1024, threads[i], ratio[i], low[i], high[i]
  }
  print ""
}' "$results" >>"$md"

if [[ -n $raw && -s $raw ]]; then
  {
    echo "<details><summary>Google Benchmark cases (raw output)</summary>"
    echo
    echo '```'
    cat "$raw"
    echo '```'
    echo
    echo "</details>"
  } >>"$md"
fi

((chart)) || { rm -f "$png"; exit 0; }

# The chart: one panel per program, a cluster of bars per tool, a bar per
# input size. mawk lays out each panel's bars: "x value label colour".
data=$(mktemp -d "${TMPDIR:-/tmp}/report.XXXXXX")
trap 'rm -rf "$data"' EXIT
mawk -F '\t' -v dir="$data" '
$1 == "info" { info[$2] = $3 }
# The chart holds the cases of the common inputs of its two panels: the
# converters beside quarlen, the grouped and date-sorted splits and the
# echo. The daily
# file is too small for a rate beside them, and the histories and the
# rewritten numbers are inputs of their own: their rows are in the tables
# only.
$1 == "row" && ($2 == "csv" || $2 == "split" || $2 == "sorted" || $2 == "screen") {
  panel = $2 == "csv" ? "csv" : "split"
  name = $5 == "ours" ? "{/:Bold " $4 "}" : $4
  # A condition after the name ("DuckDB, all cores") goes on a line of its own.
  sub(/, /, "\\n", name)
  if ($2 == "screen") name = name "\\n(tmux)"
  if ($2 == "sorted") name = name "\\n(date-sorted)"
  if (!((panel, name) in tx)) { tx[panel, name] = ++nt[panel]; tname[panel, nt[panel]] = name }
  if (!((panel, $3) in sx)) { sx[panel, $3] = ++ns[panel]; sname[panel, ns[panel]] = $3 }
  k++; kp[k] = panel; kt[k] = tx[panel, name]; ks[k] = sx[panel, $3]
  t = tx[panel, name]; tn[panel, t]++; tsizes[panel, t] = tsizes[panel, t] (tn[panel, t] > 1 ? ", " : "") $3
  kv[k] = $8 / 1e6 / $6  # MB/s or million records/s
}
END {
  runs = info["runs"] == 1 ? "one run" : "median of " info["runs"] " runs"
  printf "set multiplot layout 2,1 title \"%s, %s; %s, %s cores, load %s at the start\" font \",11\"\n",
    info["date"], runs, info["cpu"], info["cores"], info["load_start"] >(dir "/title.gp")
  for (i = 1; i <= k; i++) {
    p = kp[i]; w = 0.8 / ns[p]
    x = kt[i] + (ks[i] - (ns[p] + 1) / 2) * w
    label = p == "csv" ? sprintf("%.0f", kv[i]) : sprintf("%.2f", kv[i])
    printf "%.4f %.6g %s %d\n", x, kv[i], label, ks[i] >(dir "/" p ".dat")
    if (!(p in lo) || kv[i] < lo[p]) lo[p] = kv[i]
    if (!(p in hi) || kv[i] > hi[p]) hi[p] = kv[i]
  }
  for (p in nt) {
    f = dir "/" p ".gp"
    printf "w = %.4f; n = %d; lo = %.6g; hi = %.6g\n", 0.8 / ns[p], nt[p], lo[p], hi[p] >f
    printf "set xtics (" >f
    for (t = 1; t <= nt[p]; t++) {
      # A tool run on some of the sizes only says which.
      only = tn[p, t] < ns[p] ? "\\n(" tsizes[p, t] " only)" : ""
      printf "%s\"%s%s\" %d", (t > 1 ? ", " : ""), tname[p, t], only, t >f
    }
    print ")" >f
    # The legend: a colour per input size.
    printf "keys = \"" >f
    for (s = 1; s <= ns[p]; s++)
      printf "%skeyentry with boxes lc %d title \x27%s\x27", (s > 1 ? ", " : ""), s, sname[p, s] >f
    print "\"" >f
  }
}' "$results"

{
  echo "set output '$png'"
  cat <<'GP'
set terminal pngcairo size 1100,1060 font "DejaVu Sans,12"
set linetype 1 lc rgb "#3b6fb6"
set linetype 2 lc rgb "#e07b24"
set linetype 3 lc rgb "#4f9a3a"
set linetype 4 lc rgb "#8a5aa8"
set style fill solid 0.85 border rgb "#333333"
set grid ytics lc rgb "#cccccc"
set key top right box opaque samplen 2 spacing 1.3
set tics nomirror
set border 3
GP
  cat "$data/title.gp"
  if [[ -s $data/csv.dat ]]; then
    cat "$data/csv.gp"
    cat <<GP
set title "quarlen: CSV to tab-separated text, input in the page cache (higher is better)"
set ylabel "MB/s, log scale"
set logscale y
set bmargin 4  # room for a second line under a tool's name
base = 10 ** floor(log10(lo / 3))
set yrange [base:hi * 4]
set xrange [0.4:n + 0.6]
plot '$data/csv.dat' using 1:2:(\$1 - w / 2):(\$1 + w / 2):(base):2:4 with boxxyerror lc variable notitle, \\
  '' using 1:2:3 with labels offset 0,0.7 font ",10" notitle, \\
  @keys
unset logscale y
set bmargin
GP
  fi
  if [[ -s $data/split.dat ]]; then
    cat "$data/split.gp"
    cat <<GP
set title "fixer: the symbol file split, menu choice 1 and 2, data.out in the page cache (higher is better)"
set ylabel "million records/s"
set bmargin 4  # room for a second line under a tool's name
set yrange [0:hi * 1.2]
set xrange [0.4:n + 0.6]
plot '$data/split.dat' using 1:2:(\$1 - w / 2):(\$1 + w / 2):(0):2:4 with boxxyerror lc variable notitle, \\
  '' using 1:2:3 with labels offset 0,0.7 font ",10" notitle, \\
  @keys
GP
  fi
  echo "unset multiplot"
} >"$data/chart.gp"
gnuplot "$data/chart.gp"
