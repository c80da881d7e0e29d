#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UBSan) in their own folder and
# runs each for FUZZ_SECONDS seconds (default 60), starting from its seed corpus in fuzz/corpus/.
# Prints per target the executions per second, the coverage reached and the slowest input, then
# times every target on its seeds grown large (fuzz/growth.py); fails
# on any crash, sanitizer report or broken property, leaving the input that did it in
# build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
dir=${FUZZ_DIR:-build-fuzz}

if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGORA_FUZZ=ON \
    -DBUILD_TESTING=OFF -DPAGORA_UNITY=ON -DPAGORA_PCH=OFF >/dev/null
fi
cmake --build "$dir" --target fuzz_all

status=0
total=0
printf '%-17s %12s %10s %8s %10s  %s\n' target executions exec/s edges slowest_s result
for exe in "$dir"/fuzz/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  work="$dir/corpus/$name"        # grows as the fuzzer finds new paths; the seeds stay as they are
  findings="$dir/findings/$name"
  mkdir -p "$work" "$findings"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  log="$dir/$name.log"
  set +e
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$exe" "$work" "fuzz/corpus/$name" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$findings/" "${dict[@]}" >"$log" 2>&1
  code=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
  slowest=$(grep -o 'stat::slowest_unit_time_sec: *[0-9.]*' "$log" | grep -o '[0-9.]*$' || echo 0)
  total=$((total + ${runs:-0}))
  if [ "$code" -eq 0 ]; then result=ok; else result="FAILED (see $log and $findings)"; status=1; fi
  printf '%-17s %12s %10s %8s %10s  %s\n' "$name" "${runs:-0}" "${rate:-0}" "${edges:-0}" "${slowest:-0}" "$result"
done
echo "figure fuzz_execs_total $total"
# No reader may take more than linear time: each target timed on its seeds grown large.
echo
python3 fuzz/growth.py "$dir" || status=1
if [ "$status" -eq 0 ]; then echo "figure fuzz_crashes 0"; fi
exit "$status"
