#!/usr/bin/env bash
# Uploads a text file and a generated PNG to a local pellix-server with pellix-dava, fetches
# every link back and compares the bytes. Usage: tools/demo.sh BUILD_DIR (./dev demo runs it).
set -euo pipefail

build=$(readlink -f "${1:-build/release}")
server_bin=$build/pellix-server/pellix-server
tool_bin=$build/pellix-dava/pellix-dava
listen=127.0.0.1:8790
host=http://$listen/

say() { printf '\n==> %s\n' "$*"; }
fail() { printf 'demo: %s\n' "$*" >&2; exit 1; }

[ -x "$server_bin" ] || fail "no pellix-server in $build (build it first: ./dev build release)"
[ -x "$tool_bin" ] || fail "no pellix-dava in $build (build it first: ./dev build release)"
command -v curl >/dev/null || fail "curl is needed to fetch the links back"
if curl -s -o /dev/null --max-time 2 "${host}limits"; then
    fail "something already answers on $listen; stop it and run the demo again"
fi

source "$(dirname "$0")/local-server.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/pellix-demo-XXXXXX")
cleanup() {
    if stop_local_server; then
        printf '\n==> pellix-server stopped\n'
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

mkdir -p "$work/data" "$work/files" "$work/tmp" "$work/config" "$work/state" "$work/fetched"

say "starting pellix-server on $listen (data in a temporary directory)"
start_local_server "$server_bin" "$listen" "$work/data" "$work/server.log" ||
    fail "pellix-server does not answer on $listen"
grep -m1 'listening on' "$work/server.log" | sed 's/^/   /' || true
printf '   public limits: %s\n' "$(curl -s "${host}limits")"

# What to upload: a short text and a 16x16 PNG with a colour gradient.
printf 'Hello from Pellix Dava.\nUploaded by the demo on %s.\n' "$(date '+%Y-%m-%d %H:%M:%S')" >"$work/files/hello.txt"
base64 -d >"$work/files/gradient.png" <<'PNG'
iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAABlklEQVR42g3LQQEAIQgAQSMQwQhEIIIRjEAEIhjBCETguU8jGMEId/Of1hrS6A1tWGM0ZsMb0ViN3chGNU7jNl6jNUGELqhgwhCm4EIIS9hCCiUc4QpP/tCRTu9oxzqjMzveic7q7E52qnM6t/P6HxRRuqKKKUOZiiuhLGUrqZRylKs8/YMhRjfUMGMY03AjjGVsI40yjnGNZ38YyKAPdGCDMZgDH8RgDfYgBzU4gzt44w8TmfSJTmwyJnPik5isyZ7kpCZncidv/sERpzvqmDOc6bgTznK2k045x7nO8z8EEvRAAwtGMAMPIljBDjKo4AQ3ePGHhSz6Qhe2GIu58EUs1mIvclGLs7iLt/6wkU3f6MY2YzM3vonN2uxNbmpzNnfz9h8SSXqiiSUjmYknkaxkJ5lUcpKbvPxDIUUvtLBiFLPwIopV7CKLKk5xi1d/OMihH/Rgh3GYBz/EYR32IQ91OId7eOcPF7n0i17sMi7z4pe4rMu+5KUu53Iv7/7hIY/+0Ic9xmM+/BGP9diPfNTjPO7jPT6GdLgQ8hjYogAAAABJRU5ErkJggg==
PNG

# The tool keeps its key, history and request body inside the demo's directory.
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state TMPDIR=$work/tmp PELLIX_HOST=$host
unset PELLIX_TOKEN
copy=(--no-copy)
if [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; then
    copy=()
fi

cd "$work/files"
files=(hello.txt gradient.png)
say "pellix-shot ${copy[*]:+${copy[*]} }${files[*]}"
mapfile -t links < <("$tool_bin" "${copy[@]}" "${files[@]}")
[ "${#links[@]}" -eq "${#files[@]}" ] || fail "expected ${#files[@]} links, got ${#links[@]}"
printf '%s\n' "${links[@]}"
[ "${#copy[@]}" -eq 0 ] && printf '(the links are on the clipboard too)\n'

say "fetching every link back"
for i in "${!files[@]}"; do
    curl -s -f -o "$work/fetched/$i" "${links[$i]}" || fail "could not fetch ${links[$i]}"
    if cmp -s "${files[$i]}" "$work/fetched/$i"; then
        printf '   %-13s %5d bytes  identical  %s\n' "${files[$i]}" "$(stat -c %s "${files[$i]}")" "${links[$i]}"
    else
        fail "${links[$i]} does not hold the bytes of ${files[$i]}"
    fi
done

say "pellix-shot --no-copy --markdown gradient.png"
"$tool_bin" --no-copy --markdown gradient.png

say "recent uploads, as the tray app will list them ($XDG_STATE_HOME/pellix/history.json)"
sed -e 's/^\[/   [/' -e 's/},{/},\n    {/g' "$XDG_STATE_HOME/pellix/history.json"
printf '\n'

say "the demo worked: the upload, the links and the bytes all check out"
