#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time each, starting
# from its saved corpus, and prints executions per second. What the fuzzer
# finds goes to BUILD/fuzz/found/NAME (the saved corpus is left alone, see
# README "Fuzzing" for merging finds in); crashes go to BUILD/fuzz/crashes/.
# Exits non-zero when any target crashed.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)

status=0
for corpus in "$here"/corpus/*/; do
  name=$(basename "$corpus")
  found="$build/fuzz/found/$name"
  crashes="$build/fuzz/crashes"
  log="$build/fuzz/$name.log"
  mkdir -p "$found" "$crashes"
  if "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$crashes/$name-" "$found" "$corpus" >"$log" 2>&1; then
    result=ok
  else
    result=CRASH
    status=1
  fi
  execs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$log")
  printf '%-26s %-6s %10s runs %8s execs/s  (%s)\n' "$name" "$result" "${execs:-?}" "${rate:-?}" "$log"
done
exit $status
