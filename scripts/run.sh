#!/bin/sh
# Installs what is missing, builds the tool and runs it against the
# simulated controller (arguments are passed to it; default "c0 show pdlist").
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
# The build's progress goes to standard error, the tool's output alone to
# standard output. CORVEX_JOBS limits the build's parallel jobs.
echo "building build/release (the first build takes a few minutes)" >&2
sh scripts/build.sh release >&2
if [ -x build/release/sim/corvexcli-sim ]; then
  if [ $# -eq 0 ]; then set -- c0 show pdlist; fi
  exec build/release/sim/corvexcli-sim "$@"
fi
if [ $# -eq 0 ]; then set -- help; fi
exec build/release/corvexcli "$@"
