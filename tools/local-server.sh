# Sourced by tools/demo.sh and tools/app.sh: a pellix-server of their own on a fixed loopback
# address with a temporary data directory, stopped when the script ends.

local_server_pid=

# start_local_server SERVER_BIN HOST:PORT DATA_DIR LOG_FILE: starts it and waits until it
# answers; false (with its log on standard error) when it does not.
start_local_server() {
    "$1" serve --listen "$2" --data "$3" >"$4" 2>&1 &
    local_server_pid=$!
    local _
    for _ in $(seq 100); do
        curl -s -f -o /dev/null --max-time 1 "http://$2/limits" && return 0
        kill -0 "$local_server_pid" 2>/dev/null || break
        sleep 0.1
    done
    curl -s -f -o /dev/null --max-time 1 "http://$2/limits" && return 0
    cat "$4" >&2
    return 1
}

# stop_local_server: stops the one started here; false when there was none still running.
stop_local_server() {
    [ -n "$local_server_pid" ] && kill -0 "$local_server_pid" 2>/dev/null || return 1
    kill "$local_server_pid" 2>/dev/null || true
    wait "$local_server_pid" 2>/dev/null || true
}
