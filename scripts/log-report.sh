#!/usr/bin/env bash
# log-report.sh fuzz|build <log>: what a failed run's log shows of its fault, for a list of failures: the
# head of the fault's report, where it says what went wrong and where, and what follows it, capped. A
# report's tail (a stack's outer frames, libFuzzer's lines on the input, a compiler's candidate notes)
# would bury its head.
#   fuzz: a fuzz target's log, from its report's first line (a sanitizer's or libFuzzer's "ERROR:": an
#         overflow, a deadly signal, a timeout, running out of memory; or UBSan's "runtime error:").
#   build: a build's log, ninja's first "FAILED:" line, naming the step, and then the step's first
#         compiler or linker error on (its command line and the includes that led to it left out).
# A log without a report (a target that did not start, a build that did not configure) shows its end.
set -euo pipefail
kind="$1"
log="$2"
report_lines=50
last_lines=40

case "$kind" in
fuzz) head='^==[0-9]+== ?ERROR: |: runtime error: ' cause='' ;;
build) head='^FAILED: ' cause='error:|undefined reference to' ;;
*) echo "usage: log-report.sh fuzz|build <log>" >&2 && exit 2 ;;
esac

start="$(awk -v head="$head" '$0 ~ head { print NR; exit }' "$log")"
if [[ -z "$start" ]]; then
  tail -n "$last_lines" "$log"
  exit 0
fi
# The cause is looked for in the head's own step only: the next "FAILED:" is another step's.
from="$start"
if [[ -n "$cause" ]]; then
  found="$(awk -v start="$start" -v head="$head" -v cause="$cause" \
    'NR > start && $0 ~ head { exit } NR > start && $0 ~ cause { print NR; exit }' "$log")"
  if [[ -n "$found" ]]; then
    sed -n "${start}p" "$log"
    from="$found"
  fi
fi
sed -n "${from},$((from + report_lines - 1))p" "$log"
