#!/bin/sh
# build.sh release|asan|fuzz [TARGET...]: configures and builds one
# configuration under build/. release and asan build the tool, the simulator
# and the tests (release also the benchmarks); fuzz builds the libFuzzer
# targets with clang. Targets given build only those.
set -e
cd "$(dirname "$0")/.."
cfg=${1:-release}
case "$cfg" in
  release) extra="-DCORVEX_SANITIZE=OFF -DCORVEX_TESTS=ON -DCORVEX_BENCH=ON" ;;
  asan) extra="-DCORVEX_SANITIZE=ON -DCORVEX_TESTS=ON" ;;
  fuzz) extra="-DCORVEX_FUZZ=ON -DCORVEX_TESTS=OFF -DCORVEX_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++" ;;
  *) echo "usage: build.sh release|asan|fuzz" >&2; exit 2 ;;
esac
jobs=${CORVEX_JOBS:-$(nproc)}
# shellcheck disable=SC2086
cmake -S . -B "build/$cfg" -G Ninja $extra >/dev/null
if [ $# -gt 1 ]; then
  shift
  cmake --build "build/$cfg" -j "$jobs" --target "$@"
elif [ "$cfg" = fuzz ]; then
  cmake --build "build/$cfg" -j "$jobs" --target corvex_fuzz
else
  cmake --build "build/$cfg" -j "$jobs"
fi
