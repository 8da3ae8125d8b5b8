#!/usr/bin/env bash
# Times save_database against the pipeline a user has today (mdb-schema F sqlite, then mdb-export -I sqlite for
# every table, all piped into sqlite3 inside one transaction with journal_mode OFF), side by side, and the peak
# RSS of each, on files made by ../shared/bigmdb/gen_big.py.
#   bench/run_save_bench.sh [RUNS] [ROWS...]    (defaults: 3 runs, 200000 and 2000000 rows per table)
# Needs: a Release build in build/ (bench/save_database), python3, and the Debian packages mdbtools and sqlite3
# (for this benchmark only).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
shared=$here/../shared/bigmdb
runs=${1:-3}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(200000 2000000)
dir=/tmp/bigmdb
mkdir -p "$dir"
tool=$here/build/bench/save_database
[ -x "$tool" ] || { echo "build first: cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build" >&2; exit 1; }
command -v mdb-export >/dev/null || { echo "install mdbtools (apt-get install mdbtools)" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "install sqlite3 (apt-get install sqlite3)" >&2; exit 1; }

pipeline() {  # source, output
  { echo "PRAGMA journal_mode=OFF;"; echo "BEGIN;"; mdb-schema "$1" sqlite
    for t in $(mdb-tables -1 "$1"); do mdb-export -I sqlite "$1" "$t"; done
    echo "COMMIT;"; } | sqlite3 "$2" >/dev/null
}
export -f pipeline

# wall seconds and peak RSS (KB) of one run: "seconds kb"
measure() { /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1; }
median() { tr ' ' '\n' <<<"$1" | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
rows_of() { sqlite3 "$1" "SELECT (SELECT count(*) FROM Wide) || ' ' || (SELECT count(*) FROM Narrow)"; }

printf '| file | rows per table | MB | save_database s | peak RSS MB | pipeline s | peak RSS MB | speed-up | rows written (ours / pipeline) |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
for rows in "${sizes[@]}"; do
  for jet in 4 3; do
    f=$dir/j${jet}_bench_$rows.mdb
    [ -f "$f" ] || python3 "$shared/gen_big.py" "$f" --rows "$rows" --jet "$jet" >/dev/null
    ours=$dir/save_ours.sqlite
    theirs=$dir/save_pipeline.sqlite
    to="" tp="" ro=0 rp=0
    for i in $(seq "$runs"); do
      rm -f "$ours" "$theirs"
      read -r s m < <(measure "$tool" "$f" "$ours")
      to="$to $s"; [ "$m" -gt "$ro" ] && ro=$m
      read -r s m < <(measure bash -c 'pipeline "$0" "$1"' "$f" "$theirs")
      tp="$tp $s"; [ "$m" -gt "$rp" ] && rp=$m
    done
    o=$(median "$to"); p=$(median "$tp")
    printf '| Jet %s | %s | %s | %.2f | %.0f | %.2f | %.0f | %.1f | %s / %s |\n' "$jet" "$rows" \
      "$(( $(stat -c %s "$f") / 1000000 ))" "$o" "$(echo "$ro / 1024" | bc -l)" "$p" "$(echo "$rp / 1024" | bc -l)" \
      "$(echo "$p / $o" | bc -l)" "$(rows_of "$ours")" "$(rows_of "$theirs")"
    rm -f "$ours" "$theirs"
  done
done
