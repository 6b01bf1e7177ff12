#!/usr/bin/env bash
# Starts the tray application from a build against the local pellix-server that ./dev demo
# uses (127.0.0.1:8790), starting one with a temporary data directory when nothing answers
# there and stopping it when the application ends. The application gets a temporary
# configuration and state unless --own-config is given.
# Usage: tools/app.sh BUILD_DIR [--own-config] [PellixDava arguments...] (./dev app runs it).
set -euo pipefail

build=$(readlink -f "${1:?build directory}")
shift
app_bin=$build/PellixDava/PellixDava
server_bin=$build/pellix-server/pellix-server
listen=127.0.0.1:8790
host=http://$listen/

fail() { printf 'app: %s\n' "$*" >&2; exit 1; }

own_config=
if [ "${1:-}" = --own-config ]; then
    own_config=1
    shift
fi

[ -x "$app_bin" ] || fail "no PellixDava in $build (build it first: ./dev build)"
[ -x "$server_bin" ] || fail "no pellix-server in $build (build it first: ./dev build)"
command -v curl >/dev/null || fail "curl is needed to see whether pellix-server runs"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    fail "no desktop session here (neither DISPLAY nor WAYLAND_DISPLAY is set)"
fi

source "$(dirname "$0")/local-server.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/pellix-app-XXXXXX")
cleanup() {
    if stop_local_server; then
        printf '==> pellix-server stopped\n' >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
# Ctrl+C reaches the application too, which ends by itself; the script then cleans up.
trap : INT

if curl -s -f -o /dev/null --max-time 2 "${host}limits"; then
    printf '==> using the pellix-server that answers on %s\n' "$listen" >&2
else
    mkdir -p "$work/data"
    start_local_server "$server_bin" "$listen" "$work/data" "$work/server.log" ||
        fail "pellix-server does not answer on $listen"
    printf '==> pellix-server on %s, data in %s\n' "$listen" "$work/data" >&2
    printf '    a key to try: %s key add --plan free --data %s\n' "$server_bin" "$work/data" >&2
fi

if [ -z "$own_config" ]; then
    mkdir -p "$work/config" "$work/state"
    export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
    printf '==> a fresh configuration in %s (--own-config keeps yours)\n' "$work" >&2
fi
export PELLIX_HOST=$host
printf '==> PellixDava is in the system tray; quit it from its menu or with Ctrl+C\n' >&2
status=0
"$app_bin" "$@" || status=$?
exit "$status"
