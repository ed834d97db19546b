#!/bin/sh
# callgrind_ratio.sh BENCH ROW...: instructions per call of each row's
# routine and of its reference, and their ratio, counted by callgrind (not
# affected by the machine's load). BENCH is a paired benchmark program that
# has the --calls mode (bench/paired_ratio.h).
set -e
bench=$1
shift
count() {  # row side n -> instructions of the whole run
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bench" --calls "$1" "$2" "$3" 2>&1 |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
per_call() {  # the cost of 1000 more calls, divided by 1000
  a=$(count "$1" "$2" 1000)
  b=$(count "$1" "$2" 2000)
  echo $(( (b - a) / 1000 ))
}
for row in "$@"; do
  ours=$(per_call "$row" ours)
  ref=$(per_call "$row" ref)
  awk -v r="$row" -v o="$ours" -v g="$ref" \
    'BEGIN { printf "%-16s ours %6d  ref %6d  ratio %.3f\n", r, o, g, o / g }'
done
