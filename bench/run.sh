#!/usr/bin/env bash
# Whole-process benchmarks of pellix-dava against curl -F, posting the same files to the same
# local pellix-server, plus the Google Benchmark micro benchmarks. Run by hand: ./dev bench
# curl runs with "Expect:" off, as pellix-dava does, so neither waits for 100-continue.
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
quick=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
tool="$build/pellix-dava/pellix-dava"
server="$build/pellix-server/pellix-server"

work=$(mktemp -d /tmp/pellix-bench-XXXXXX)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/data" "$work/tmp" "$work/config" "$work/state" "$work/files"
key=$("$server" key add --plan pro --data "$work/data")
"$server" serve --listen 127.0.0.1:0 --data "$work/data" >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
    grep -q 'listening on' "$work/server.out" 2>/dev/null && break
    sleep 0.1
done
base=$(sed -n 's/.*listening on \(http[^ ,]*\).*/\1/p' "$work/server.out" | head -n 1)
[ -n "$base" ] || { echo "pellix-server did not start" >&2; cat "$work/server.log" >&2; exit 1; }

export PELLIX_HOST="$base" PELLIX_TOKEN="$key" TMPDIR="$work/tmp"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"

median() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$1"; }
peak_kb() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1; }
ratio() { python3 -c "import sys; print(f'{float(sys.argv[1])/float(sys.argv[2]):.2f}')" "$1" "$2"; }

printf '\n%-8s %12s %12s %8s %12s %14s %12s %12s\n' size pellix-dava curl ratio floor 'diff/floor' 'mem pellix' 'mem curl'
sizes=(1K 10M 64M 256M)
[ "$quick" = quick ] && sizes=(1K 10M)
for size in "${sizes[@]}"; do
    file="$work/files/bench-$size.bin"
    head -c "$size" /dev/urandom >"$file"
    # Small uploads are noisy: more runs; large ones are long: fewer.
    runs=10
    [ "$size" = 1K ] && runs=40
    [ "$size" = 64M ] && runs=8
    [ "$size" = 256M ] && runs=5
    hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/p.json" \
        "$tool --no-copy $file" >/dev/null 2>&1
    hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/c.json" \
        "curl -sS -o /dev/null -H 'Expect:' -H 'Authorization: Bearer $key' -F file=@$file ${base}upload" >/dev/null 2>&1
    # The floor: the same bytes written once to the same directory.
    hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/f.json" \
        "dd if=$file of=$TMPDIR/floor bs=1M status=none" >/dev/null 2>&1
    rm -f "$TMPDIR/floor"
    p=$(median "$work/p.json"); c=$(median "$work/c.json"); f=$(median "$work/f.json")
    mp=$(peak_kb "$tool" --no-copy "$file"); mc=$(peak_kb curl -sS -o /dev/null -H 'Expect:' -H "Authorization: Bearer $key" -F "file=@$file" "${base}upload")
    diff=$(python3 -c "print(f'{(float(\"$p\")-float(\"$c\"))/float(\"$f\"):.2f}')")
    printf '%-8s %11.4fs %11.4fs %8s %11.4fs %14s %10sKB %10sKB\n' "$size" "$p" "$c" "$(ratio "$p" "$c")" "$f" "$diff" "$mp" "$mc"
    rm -f "$file"
    # Keep the service's disk use bounded between sizes.
    rm -rf "$work/state/pellix"
done

hyperfine -N --warmup 3 --runs 50 --export-json "$work/h.json" "$tool --help" >/dev/null 2>&1
hyperfine -N --warmup 3 --runs 50 --export-json "$work/v.json" "curl --version" >/dev/null 2>&1
h=$(median "$work/h.json"); v=$(median "$work/v.json")
printf '\nstart-up: pellix-dava --help %.4fs, curl --version %.4fs, ratio %s\n' "$h" "$v" "$(ratio "$h" "$v")"

if [ -x "$build/bench/pellix-server-bench" ]; then
    echo
    "$build/bench/pellix-server-bench" "$server"
fi

if [ -x "$build/bench/pellix-bench" ]; then
    echo
    "$build/bench/pellix-bench" --benchmark_min_time=0.2
fi

if [ -x "$build/PellixDava/PellixDava" ]; then
    echo
    runs=5
    [ "$quick" = quick ] && runs=2
    bash "$here/tray.sh" "$build" "$runs"
fi
