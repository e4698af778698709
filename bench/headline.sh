#!/usr/bin/env bash
# Prints the README's benchmark summary, drawn from BENCHMARKS (the
# benchmarks.md that bench/report.sh wrote) alone: the run's date, commit,
# machine and load, and the figures of its tables as they stand there, so
# that the README quotes no figure the report does not hold. Fails on a
# table it does not know, so that a new table of the report is not left
# out of the summary unseen.
#
# usage: bench/headline.sh [--into FILE | --check FILE] BENCHMARKS
#   --into   writes the summary into FILE, between its two marks (below),
#            in place of what stood there (`make bench`, into README.md)
#   --check  fails, showing the difference, when the summary between the
#            marks of FILE is not this one (`make test`, on README.md and
#            docs/benchmarks.md)
set -euo pipefail
# shellcheck disable=SC2016  # backquotes of Markdown, not of the shell
begin='<!-- The summary below is written by `make bench` from docs/benchmarks.md (bench/headline.sh). -->'
# shellcheck disable=SC2016
end='<!-- End of the summary written by `make bench`. -->'
mode=print file=""
case ${1:-} in --into | --check) mode=${1#--} file=${2:?} && shift 2 ;; esac
benchmarks=${1:?usage: bench/headline.sh [--into FILE | --check FILE] BENCHMARKS}

# The lines between the marks of FILE; fails unless each mark is there once.
between() {  # file
  awk -v begin="$begin" -v end="$end" '
    $0 == begin { b++; inside = 1; next }
    $0 == end { e++; inside = 0; next }
    inside { print }
    END { if (b != 1 || e != 1) exit 1 }' "$1" ||
    { echo "bench/headline.sh: $1 lacks the summary marks, or holds them more than once" >&2; return 1; }
}

summary() {
awk -F ' [|] ' '
# A cell "DuckDB, all cores" or "100 MB, cached" reads "DuckDB (all cores)".
function words(cell) {
  if (!index(cell, ", ")) return cell
  sub(/, /, " (", cell)
  return cell ")"
}
function first(text) { sub(/ .*/, "", text); return text }
function fail(why) { print "bench/headline.sh: " why >"/dev/stderr"; failed = 1; exit 1 }
/^Made by `/ {
  command = $0; sub(/^Made by `/, "", command); sub(/`.*/, "", command)
  date = $0; sub(/.*` on /, "", date); sub(/\. Each time .*/, "", date)
  runs = $0; sub(/.*Each time is /, "", runs); sub(/\.$/, "", runs)
}
/^## / { title = substr($0, 4); known = 0
  if (title == "quarlen: CSV to tab-separated text") sec = "csv"
  else if (title == "fixer: the symbol file split (menu choice 1)") sec = "split"
  else if (title == "fixer: the split of records sorted by date (menu choice 1)") sec = "sorted"
  else if (title == "fixer: histories, symbols listed and delisted (menu choice 1)") sec = "history"
  else if (title == "fixer: grouped records whose numbers are rewritten (menu choice 1)") sec = "rewritten"
  else if (title == "fixer: a daily file appended to existing symbol files (menu choice 2)") sec = "daily"
  else if (title == "The split with its echo, in an 80x25 tmux terminal") sec = "screen"
  else if (title == "quarlen beside the copy") sec = "copy"
  else sec = ""
  next
}
# The rows of a table: not its head, not the line under it.
!/^[|] / || /^[|] ---/ { next }
{ sub(/^[|] /, ""); sub(/ [|]$/, "") }
title == "" && $1 == "CPU" { cpu = $2 }
title == "" && $1 == "kernel" { system_name = first($2) }
title == "" && $1 == "load average (1, 5, 15 min)" {
  load_start = first($2); load_end = $2; sub(/.*at the start, /, "", load_end); load_end = first(load_end)
}
title == "" && $1 == "quarlen, fixer" {
  commit = $2; sub(/, .*/, "", commit); sub(/ with changes$/, " with changes not committed", commit)
}
title == "" { next }
# A table head: its columns found by their names.
$1 == "input, condition" || $1 == "data.out" || $1 == "input" {
  col_rss = col_threads = col_ratio = 0
  for (i = 1; i <= NF; i++) {
    if ($i == "peak RSS MB") col_rss = i
    else if ($i == "threads") col_threads = i
    else if ($i ~ /^time \/ /) col_ratio = i
  }
  if (!col_rss || !col_ratio) fail("a table of \"" title "\" without its peak RSS or ratio column")
  next
}
sec == "" { fail("a table of \"" title "\" that the summary does not know") }
{
  n++; rsec[n] = sec; rsize[n] = $1; rtool[n] = $2; rsecs[n] = $3
  rrss[n] = $col_rss; rratio[n] = $col_ratio
  if (col_threads) rthreads[n] = $col_threads
  rours[n] = rtool[n] ~ /^[*][*].*[*][*]$/
  gsub(/[*]/, "", rtool[n])
  if (rours[n]) { ours[sec] = rtool[n]; ours_secs[sec, rsize[n]] = rsecs[n] }
}
# One clause per input: our time and peak RSS, then each peer time over ours.
function clauses(sec,    i, out, size) {
  out = ""
  for (i = 1; i <= n; i++) {
    if (rsec[i] != sec) continue
    if (rsize[i] != size) {
      size = rsize[i]
      out = out (out == "" ? ": " : "; ") "on " words(size)
    }
    if (rours[i]) out = out ", " rtool[i] " " rsecs[i] " s (" rrss[i] " MB peak RSS)"
    else out = out ", " words(rtool[i]) " " rratio[i]
  }
  return out
}
# Prints TEXT in lines of at most 78 columns; the lines of a bullet after
# its first are indented under its text.
# A command in backquotes is kept on one line.
function say(text,    words_of, count, i, line, lead, word, ticks) {
  count = split(text, words_of, " ")
  line = ""; lead = substr(text, 1, 2) == "- " ? "  " : ""
  for (i = 1; i <= count; i++) {
    word = words_of[i]
    ticks = gsub(/`/, "`", word)
    while (ticks % 2 && i < count) { word = word " " words_of[++i]; ticks += gsub(/`/, "`", words_of[i]) }
    if (line != "" && length(line) + 1 + length(word) > 78) { print line; line = lead word }
    else line = line (line == "" ? "" : " ") word
  }
  if (line != "") print line
}
function bullet(sec, what) {
  if (sec in ours) say("- " what ", time over " ours[sec] "\x27s" clauses(sec) ".")
}
END {
  if (failed) exit 1
  if (date == "" || commit == "" || cpu == "") fail("no date, commit or machine in the report")
  say("Measured by `" command "` on " date " at " commit ", on " cpu ", " system_name \
      ", at a load average of " load_start " at the start and " load_end " at the end; each time is " \
      runs ", all inputs in the page cache. The figures below are those of" \
      " [docs/benchmarks.md](docs/benchmarks.md), which names the versions and the commands," \
      " and of the chart above:")
  print ""
  # quarlen beside the copy: each tool over cat, size by size.
  for (i = 1; i <= n; i++) if (rsec[i] == "copy" && rtool[i] != "cat") {
    if (!(rtool[i] in copy_text)) { copy_order[++copies] = rtool[i]; copy_text[rtool[i]] = "" }
    # The range of the rounds for quarlen only.
    ratio = rratio[i]
    if (rtool[i] != "quarlen") sub(/ [(].*/, "", ratio)
    copy_text[rtool[i]] = copy_text[rtool[i]] (copy_text[rtool[i]] == "" ? "" : ", ") ratio " on " rsize[i]
    if (rtool[i] == "quarlen") {
      if (lo == "" || rrss[i] + 0 < lo + 0) lo = rrss[i]
      if (hi == "" || rrss[i] + 0 > hi + 0) hi = rrss[i]
      if (rthreads[i] + 0 > threads + 0) threads = rthreads[i]
    }
  }
  if (copies) {
    text = "- CSV to tab-separated text beside the copy, the tools taking turns run after" \
      " run, time over `cat`\x27s (the median of the rounds, and for quarlen their range):"
    for (c = 1; c <= copies; c++) {
      rss = lo == hi ? lo : lo " to " hi
      name = copy_order[c] == "quarlen" ? "quarlen (" threads " threads, " rss " MB peak RSS)" : words(copy_order[c])
      text = text (c > 1 ? ";" : "") " " name " " copy_text[copy_order[c]]
    }
    say(text ".")
  }
  bullet("csv", "quarlen beside other converters")
  bullet("split", "The split of choice 1, the records of a symbol together")
  bullet("sorted", "The same records sorted by date, each record to another file")
  for (i = 1; i <= n; i++)
    if (rsec[i] == "sorted" && rours[i] && (("split", rsize[i]) in ours_secs))
      sorted_text = sorted_text (sorted_text == "" ? "" : ", ") \
        sprintf("%.2f on %s", rsecs[i] / ours_secs["split", rsize[i]], rsize[i])
  if (sorted_text != "")
    say("- fixer on the records sorted by date, time over its own on the same records grouped by symbol: " sorted_text ".")
  bullet("history", "Histories whose symbols are listed and delisted, days missing")
  bullet("rewritten", "The split of records whose numbers must be rewritten")
  bullet("daily", "A daily file appended to existing symbol files, choice 2")
  bullet("screen", "In an 80x25 terminal (tmux), the echo of choice 2 beside choice 1")
}' "$benchmarks"
}

case $mode in
  print) summary ;;
  into)
    between "$file" >/dev/null
    text=$(summary)
    text=$text awk -v begin="$begin" -v end="$end" '
      $0 == begin { print; print ENVIRON["text"]; print ""; skip = 1; next }
      $0 == end { skip = 0 }
      !skip { print }' "$file" >"$file.new"
    mv "$file.new" "$file" ;;
  check)
    # Both without the blank line that ends the list before the mark.
    written=$(between "$file")
    wanted=$(summary)
    if [[ $written != "$wanted" ]]; then
      echo "$file: its benchmark summary is not the one of $benchmarks (make bench writes both):" >&2
      diff <(echo "$wanted") <(echo "$written") | sed -n 's/^\([<>]\)/  \1/p' >&2 || true
      exit 1
    fi ;;
esac
