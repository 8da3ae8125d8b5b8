#!/usr/bin/env bash
# Times the export and the page scan against mdb-export and a plain pread of every page, side by side.
#   bench/run_bench.sh [ROWS] [RUNS]     (defaults: 2000000 rows, 3 runs of each command, interleaved)
# Needs: a Release build in build/ (bench/export_tables), python3, gcc, and the Debian package mdbtools.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
shared=$here/../shared/bigmdb
rows=${1:-2000000}
runs=${2:-3}
dir=/tmp/bigmdb
mkdir -p "$dir"
tool=$here/build/bench/export_tables
[ -x "$tool" ] || { echo "build first: cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build" >&2; exit 1; }
command -v mdb-export >/dev/null || { echo "install mdbtools (apt-get install mdbtools)" >&2; exit 1; }
gcc -O2 -o "$dir/pagescan" "$shared/pagescan.c"

# median of the wall seconds of a command run $runs times (the runs of all commands interleave)
declare -A times
run() {  # key, command...
  local key=$1; shift
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s.%N)
  times[$key]="${times[$key]:-} $(echo "$t1 - $t0" | bc -l)"
}
median() { tr ' ' '\n' <<<"$1" | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

for jet in 4 3; do
  f=$dir/j${jet}_bench_$rows.mdb
  [ -f "$f" ] || python3 "$shared/gen_big.py" "$f" --rows "$rows" --jet "$jet" >/dev/null
  out=${f%.mdb}; out=${out//./}mdb
  for i in $(seq "$runs"); do
    rm -rf "$out"
    run "export$jet" "$tool" "$f"
    run "mdb$jet" sh -c "mdb-export '$f' Wide >/dev/null && mdb-export '$f' Narrow >/dev/null"
    run "scan$jet" "$tool" --scan-only "$f"
    run "pread$jet" "$dir/pagescan" "$f"
  done
  rm -rf "$out"
  rss=$(peak "$tool" "$f")
  rm -rf "$out"
  e=$(median "${times[export$jet]}"); m=$(median "${times[mdb$jet]}")
  s=$(median "${times[scan$jet]}"); p=$(median "${times[pread$jet]}")
  mb=$(stat -c %s "$f")
  printf 'Jet %s, %s rows per table, %s MB: export_tables %.2f s (%.0f MB/s, peak RSS %s KB), mdb-export %.2f s: %.1f times faster; page scan %.3f s, pread floor %.3f s: %.2f times the floor\n' \
    "$jet" "$rows" "$((mb / 1000000))" "$e" "$(echo "$mb / 1000000 / $e" | bc -l)" "$rss" "$m" "$(echo "$m / $e" | bc -l)" \
    "$s" "$p" "$(echo "$s / $p" | bc -l)"
done
