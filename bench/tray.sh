#!/usr/bin/env bash
# The tray application against a bare Qt 6 tray program, each started the same way on a
# private X display and session bus, under a stand-in panel (pellix-tray-watch) that answers
# as a StatusNotifierWatcher with a host: the time from exec to the tray item's registration,
# RSS and PSS 6 s after start (/proc/PID/smaps_rollup), and CPU time used over the next 10 s.
# Usage: bench/tray.sh BUILD_DIR [RUNS] (bench/run.sh runs it).
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
runs=${2:-5}
app="$build/PellixDava/PellixDava"
bare="$build/bench/pellix-bare-tray"
watch="$build/bench/pellix-tray-watch"
server="$build/pellix-server/pellix-server"
for program in "$app" "$bare" "$watch" "$server"; do
    [ -x "$program" ] || { echo "tray bench: $program is not built" >&2; exit 1; }
done
for tool in Xvfb dbus-daemon openbox python3; do
    command -v "$tool" >/dev/null || { echo "tray bench: needs $tool (./dev setup)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/pellix-tray-bench-XXXXXX)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The display, the bus and a window manager, as a desktop session has them.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 >/dev/null 2>&1 3>"$work/display" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
[ "$DISPLAY" != ":" ] || { echo "tray bench: Xvfb did not start" >&2; exit 1; }
eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 |
    { read -r address; read -r pid; printf 'export DBUS_SESSION_BUS_ADDRESS=%q; bus_pid=%q\n' "$address" "$pid"; })"
pids+=("$bus_pid")
openbox >/dev/null 2>&1 &
pids+=($!)

mkdir -p "$work/data" "$work/config" "$work/state" "$work/tmp"
"$server" serve --listen 127.0.0.1:0 --data "$work/data" >"$work/server.out" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do grep -q 'listening on' "$work/server.out" 2>/dev/null && break; sleep 0.05; done
export PELLIX_HOST=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/server.out" | head -n 1)
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" TMPDIR="$work/tmp"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

ticks=$(getconf CLK_TCK)
field() { awk -v key="$1:" '$1 == key { print $2 }' "$2"; }
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# One run: prints "MS RSS_KB PSS_KB CPU_MS".
measure() {
    local out="$work/watch.out" pid= ms= start
    : >"$out"
    start=$(date +%s.%N)
    "$watch" "$1" >"$out" 2>"$work/watch.err" &
    local watcher=$!
    for _ in $(seq 200); do
        pid=$(awk '$1 == "pid" { print $2 }' "$out")
        ms=$(awk '$1 == "registered" { print $2 }' "$out")
        [ -n "$pid" ] && [ -n "$ms" ] && break
        sleep 0.05
    done
    [ -n "$ms" ] || { echo "tray bench: $1 registered no tray item" >&2; cat "$work/watch.err" >&2; exit 1; }
    sleep "$(python3 -c "import time; print(max(0.0, 6 - (time.time() - $start)))")"
    local rss pss before after
    rss=$(field Rss "/proc/$pid/smaps_rollup")
    pss=$(field Pss "/proc/$pid/smaps_rollup")
    before=$(cpu_ticks "$pid")
    sleep 10
    after=$(cpu_ticks "$pid")
    kill -TERM "$pid"
    wait "$watcher" || true
    echo "$ms $rss $pss $(( (after - before) * 1000 / ticks ))"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/app.txt"
: >"$work/bare.txt"
for run in $(seq "$runs"); do
    measure "$bare" >>"$work/bare.txt"
    measure "$app" >>"$work/app.txt"
    printf '  run %d: bare %s | app %s\n' "$run" "$(tail -n 1 "$work/bare.txt")" "$(tail -n 1 "$work/app.txt")"
done

column() { awk -v c="$1" '{ print $c }' "$2" | median; }
ratio() { python3 -c "import sys; print(f'{float(sys.argv[1])/float(sys.argv[2]):.2f}')" "$1" "$2"; }
printf '\n%-22s %12s %12s %8s\n' "tray, median of $runs" PellixDava bare ratio
names=("" "icon registered (ms)" "idle RSS (KB)" "idle PSS (KB)" "CPU over 10 s idle (ms)")
for i in 1 2 3 4; do
    a=$(column "$i" "$work/app.txt")
    b=$(column "$i" "$work/bare.txt")
    r=-
    [ "$(python3 -c "print(float('$b') > 0)")" = True ] && r=$(ratio "$a" "$b")
    printf '%-22s %12s %12s %8s\n' "${names[$i]}" "$a" "$b" "$r"
done
