#!/usr/bin/env bash
# fuzz-report.sh <log>: what a failing fuzz target's log shows of its fault, for a list of failures. From
# the report's first line (a sanitizer's or libFuzzer's "ERROR:": an overflow, a deadly signal, a timeout,
# running out of memory; or UBSan's "runtime error:") on, for as many lines as hold the report and the
# first frames of its stack: the head of the report says what went wrong and where, and libFuzzer's lines
# after it only where the input went. A log without a report (the target did not start) shows its end.
set -euo pipefail
log="$1"
report_lines=50
last_lines=40

start="$(grep -n -m 1 -E '^==[0-9]+== ?ERROR: |: runtime error: ' "$log" | cut -d : -f 1 || true)"
if [[ -n "$start" ]]; then
  sed -n "${start},$((start + report_lines - 1))p" "$log"
else
  tail -n "$last_lines" "$log"
fi
