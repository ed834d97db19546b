#!/bin/sh
# Installs what is missing, builds the release and the sanitizer
# configurations and runs every test in both, then builds the fuzz targets
# (clang, ASan+UBSan) and runs each briefly.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
jobs=${CORVEX_JOBS:-$(nproc)}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for cfg in release asan fuzz; do
  echo "== $cfg"
  sh scripts/build.sh "$cfg"
  # The sanitizer build runs each program several times slower.
  ctest --test-dir "build/$cfg" --output-on-failure -j "$jobs" --timeout 900 --no-tests=error
done
