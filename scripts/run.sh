#!/bin/sh
# Installs what is missing, builds the tool and runs it against the
# simulated controller (arguments are passed to it; default "c0 show pdlist").
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
# The build's progress goes to standard error, the tool's output alone to
# standard output. CORVEX_JOBS limits the build's parallel jobs.
# Only the programs this runs: the tests and benchmarks wait for test.sh.
echo "building the tool and the simulator in build/release" >&2
sh scripts/build.sh release corvexcli corvexcli-sim corvexsim >&2
if [ $# -eq 0 ]; then set -- c0 show pdlist; fi
exec build/release/sim/corvexcli-sim "$@"
