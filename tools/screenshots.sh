#!/usr/bin/env bash
# Pictures of the tray application as a person sees it, taken on a private X display
# (Xvfb, 1280×800) with a window manager (openbox), a tray (trayer) and a session bus of its
# own. Everything is done the way a person would do it: the tray item is clicked, files are
# handed to the running application by a later start, keys are typed into the settings form.
# Usage: tools/screenshots.sh BUILD_DIR (./dev screenshots runs it); the PNGs go into
# build/screenshots/.
set -euo pipefail

build=$(readlink -f "${1:?build directory}")
here=$(cd "$(dirname "$0")" && pwd)
out=$(dirname "$build")/screenshots
app=$build/PellixDava/PellixDava
server=$build/pellix-server/pellix-server

fail() { printf 'screenshots: %s\n' "$*" >&2; exit 1; }
say() { printf '==> %s\n' "$*" >&2; }

[ -x "$app" ] || fail "no PellixDava in $build (./dev build)"
[ -x "$server" ] || fail "no pellix-server in $build (./dev build)"
for tool in Xvfb dbus-daemon dbus-send openbox trayer xdotool import convert python3; do
    command -v "$tool" >/dev/null || fail "needs $tool (./dev setup installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pellix-screenshots-XXXXXX")
pids=()
app_pid=
cleanup() {
    local i
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[$i]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$out" "$work/data" "$work/files" "$work/tmp"
rm -f "$out"/*.png

# --- the desktop -------------------------------------------------------------------------

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 >/dev/null 2>&1 3>"$work/display" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
[ "$DISPLAY" != ":" ] || fail "Xvfb did not start"
dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus"
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$work/bus")
pids+=("$(sed -n 2p "$work/bus")")
unset WAYLAND_DISPLAY QT_QPA_PLATFORM SESSION_MANAGER
mkdir -p -m 700 "$work/runtime"
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime

openbox >/dev/null 2>&1 &
pids+=($!)
trayer --edge top --align right --widthtype request --height 28 --SetDockType true \
    --transparent true --alpha 0 --tint 0xe8e8e8 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool search --classname '^panel$' >/dev/null 2>&1 && break; sleep 0.05; done
# A backdrop, once the window manager has taken the screen. display sets the root window's
# picture and then reports a failure of its own.
convert -size 1280x800 gradient:'#6f8fb0-#33475c' "$work/backdrop.png"
display -window root "$work/backdrop.png" 2>/dev/null || true

# --- helpers ---------------------------------------------------------------------------

owns_name() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:app.pellix.PellixDava 2>/dev/null |
        grep -q 'boolean true'
}

# start_app HOST HOME: the application as the desktop's autostart would start it, for a user
# whose home is HOME.
start_app() {
    env -u XDG_CONFIG_HOME -u XDG_STATE_HOME HOME="$2" PELLIX_HOST="$1" \
        "$app" >>"$work/app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 200); do owns_name && break; sleep 0.05; done
    owns_name || { cat "$work/app.log" >&2; fail "the application did not start"; }
    # The tray embeds the item and the model's first check answers.
    sleep 1.5
}

stop_app() {
    kill -TERM "$app_pid"
    wait "$app_pid" || fail "the application did not end cleanly"
    app_pid=
    sleep 0.5
}

# A later start, as a file manager's "Open with" or a desktop action runs it.
later() { "$app" "$@"; }

grab() { import -window root "$work/screen.png"; }
# crop NAME WxH+X+Y
crop() { convert "$work/screen.png" -crop "$2" +repage "$out/$1.png"; }

# Where trayer shows the items: its "panel" window at the top right.
tray_geometry() { xdotool search --classname '^panel$' getwindowgeometry --shell | sed -n '2,5p'; }

click_tray() {
    local X Y WIDTH HEIGHT
    eval "$(tray_geometry)"
    xdotool mousemove $((X + WIDTH - HEIGHT / 2)) $((Y + HEIGHT / 2)) click 1
    sleep 0.6
}

close_menu() { xdotool key Escape; sleep 0.3; }

# tray_shot NAME: the tray as last grabbed, eight times as large.
tray_shot() {
    local X Y WIDTH HEIGHT
    eval "$(tray_geometry)"
    convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -filter point \
        -resize 800% "$out/$1.png"
}

settings_window() { xdotool search --sync --onlyvisible --name '^Pellix Dava Settings$' | head -n 1; }

# window_shot NAME: the settings window with its frame.
window_shot() {
    sleep 0.3
    import -frame -window "$(settings_window)" "$out/$1.png"
}

type_key() {
    local window
    window=$(settings_window)
    xdotool windowactivate --sync "$window"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 5 "$1"
}

# seed HOME HOST: three recent uploads in the history, as earlier uploads left them.
seed() {
    local now
    now=$(date -u +%s)
    at() { date -u -d "@$((now + $1))" +%Y-%m-%dT%H:%M:%SZ; }
    mkdir -p "$1/.config" "$1/.local/state/pellix"
    cat >"$1/.local/state/pellix/history.json" <<JSON
[{"url":"${2}f/Ck3vR8pQ/screenshot-2026-12-12.png","name":"screenshot-2026-12-12.png","sizeBytes":284113,"uploadedAt":"$(at -120)","expiresAt":"$(at 86280)"},
 {"url":"${2}f/Wq7LmZ2s/quarterly report.pdf","name":"quarterly report.pdf","sizeBytes":1904733,"uploadedAt":"$(at -68400)","expiresAt":"$(at 18000)"},
 {"url":"${2}f/Hn5TbX0a/holiday.jpg","name":"holiday.jpg","sizeBytes":3311820,"uploadedAt":"$(at -86400)","expiresAt":"$(at 172800)"}]
JSON
}

service_url() {
    local url=
    for _ in $(seq 100); do
        url=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$1" | head -n 1)
        [ -n "$url" ] && break
        sleep 0.05
    done
    [ -n "$url" ] || fail "no service answered ($1)"
    printf '%s\n' "$url"
}

printf 'Notes for the team meeting.\n' >"$work/files/notes.txt"
head -c 6000000 /dev/urandom >"$work/files/recording.wav"

# --- pellix-server: the tray mark, the menu, a success toast, three settings states --------

key=$("$server" key add --plan free --data "$work/data")
"$server" serve --listen 127.0.0.1:0 --data "$work/data" >"$work/server.out" 2>&1 &
pids+=($!)
host=$(service_url "$work/server.out")

say "the tray mark and the menu with three recent uploads"
seed "$work/one" "$host"
start_app "$host" "$work/one"
grab
tray_shot tray-mark
click_tray
grab
crop menu-recent-uploads 720x360+560+0
close_menu

say "a success toast"
later "$work/files/notes.txt"
sleep 0.8
grab
crop toast-success 420x140+860+0

say "the settings window: no key, a wrong key, a key that works"
sleep 4
later --settings
window_shot settings-anonymous
type_key "plx_this_key_is_not_known_here"
sleep 2
window_shot settings-bad
type_key "$key"
sleep 2
window_shot settings-good
stop_app

# --- a slow service: the menu during an upload, and a key check that takes its time ------

"$here/fixture-service.py" slow >"$work/slow.out" 2>&1 &
slow_pid=$!
pids+=("$slow_pid")
slow=$(service_url "$work/slow.out")

say "the settings window while the key is checked"
seed "$work/two" "$slow"
mkdir -p "$work/two/.config/pellix"
printf '%s\n' "$key" >"$work/two/.config/pellix/key"
chmod 600 "$work/two/.config/pellix/key"
start_app "$slow" "$work/two"
later --settings
sleep 1
window_shot settings-checking
xdotool windowclose "$(settings_window)"

say "the tray item and the menu during an upload"
later "$work/files/recording.wav"
sleep 3
grab
tray_shot tray-uploading
click_tray
grab
crop menu-uploading 720x360+560+0
close_menu
# Without its service the upload ends at once, and so can the application.
kill "$slow_pid"
stop_app

# --- a service that refuses: a failure toast with a long reason ---------------------------

"$here/fixture-service.py" refuse >"$work/refuse.out" 2>&1 &
pids+=($!)
refusing=$(service_url "$work/refuse.out")

say "a failure toast"
seed "$work/three" "$refusing"
start_app "$refusing" "$work/three"
later "$work/files/notes.txt"
sleep 0.8
grab
crop toast-failure 420x200+860+0
stop_app

# --- a portable copy in ~/Downloads: the offer to move it into ~/Applications -------------

say "the offer to move a portable copy into ~/Applications"
portable=$work/four/Downloads/PellixDava
mkdir -p "$portable"
cp "$app" "$portable/PellixDava"
# A portable folder is known by its qt.conf; this one names the system's Qt.
printf '[Paths]\nPrefix=/usr\nPlugins=%s\n' "$(qtpaths6 --query QT_INSTALL_PLUGINS)" \
    >"$portable/qt.conf"
env -u XDG_CONFIG_HOME -u XDG_STATE_HOME HOME="$work/four" PELLIX_HOST="$host" \
    "$portable/PellixDava" >>"$work/app.log" 2>&1 &
app_pid=$!
offer=
for _ in $(seq 200); do
    offer=$(xdotool search --onlyvisible --name '^Pellix Dava$' 2>/dev/null | head -n 1) || true
    [ -n "$offer" ] && break
    sleep 0.05
done
[ -n "$offer" ] || { cat "$work/app.log" >&2; fail "the move offer did not show"; }
sleep 0.5
import -frame -window "$offer" "$out/move-offer.png"
# "Not Now": the copy goes on from where it is.
xdotool windowactivate --sync "$offer" key Escape
sleep 1.5
stop_app

# --- the update window offering a release (shown by the test helper: this build has no feed)

say "the update window"
helper=$build/tests/PellixAppTestHelper
if [ -x "$helper" ]; then
    mkfifo "$work/hold"
    "$helper" update-window <"$work/hold" >"$work/update.out" 2>&1 &
    update_pid=$!
    exec {hold}>"$work/hold"
    for _ in $(seq 200); do grep -q '^window ' "$work/update.out" && break; sleep 0.05; done
    sleep 0.5
    import -frame -window "$(sed -n 's/^window //p' "$work/update.out")" "$out/update-window.png"
    # Its standard input closing ends the helper.
    exec {hold}>&-
    wait "$update_pid" || true
else
    say "no PellixAppTestHelper in $build (./dev build): no picture of the update window"
fi

say "pictures in $out:"
ls -1 "$out" >&2
