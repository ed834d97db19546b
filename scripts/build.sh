#!/bin/sh
# build.sh release|asan: configures and builds one configuration under build/.
set -e
cd "$(dirname "$0")/.."
cfg=${1:-release}
case "$cfg" in
  release) extra="-DCORVEX_SANITIZE=OFF" ;;
  asan) extra="-DCORVEX_SANITIZE=ON" ;;
  *) echo "usage: build.sh release|asan" >&2; exit 2 ;;
esac
jobs=${CORVEX_JOBS:-$(nproc)}
cmake -S . -B "build/$cfg" -G Ninja $extra >/dev/null
cmake --build "build/$cfg" -j "$jobs"
