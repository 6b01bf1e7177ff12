#!/usr/bin/env bash
# Makes the portable folder PellixDava/ from an installed tree and packs it as
# PellixDava-VERSION-ARCH.tar.gz: the program with the Qt libraries and plugins it needs, and
# every further library a Debian 12 desktop may lack, found by following each file's needed
# libraries. What the system must provide is listed in portable-base-libraries.txt.
#
# usage: portable.sh PREFIX OUT_DIR VERSION
#   PREFIX   the installed tree's prefix (holds bin/PellixDava and share/)
#   OUT_DIR  where the .tar.gz goes
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 PREFIX OUT_DIR VERSION" >&2; exit 2; }
prefix=$(readlink -f "$1")
out=$(readlink -f "$2")
version=$3
here=$(dirname "$(readlink -f "$0")")
id=app.pellix.PellixDava

mapfile -t base < <(grep -v -e '^#' -e '^$' "$here/portable-base-libraries.txt")
plugin_root=$(qtpaths6 --query QT_INSTALL_PLUGINS)
# The platforms (X11, Wayland, and offscreen for runs without a display), what Wayland
# needs to put windows on screen and decorate them, and the input methods.
plugins=(
    platforms/libqxcb.so
    platforms/libqwayland-generic.so
    platforms/libqwayland-egl.so
    platforms/libqoffscreen.so
    wayland-shell-integration/libxdg-shell.so
    wayland-decoration-client/libbradient.so
    wayland-graphics-integration-client/libqt-plugin-wayland-egl.so
    platforminputcontexts/libcomposeplatforminputcontextplugin.so
    platforminputcontexts/libibusplatforminputcontextplugin.so
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder=$work/PellixDava
mkdir -p "$folder/lib" "$folder/plugins"

in_base() {
    local soname=$1 entry
    for entry in "${base[@]}"; do
        [ "$entry" = "$soname" ] && return 0
    done
    return 1
}

# Copies into lib/ each library FILE needs that the system does not provide, then theirs.
# The libraries are looked up as the system resolves them for FILE.
bundle_needs() {
    local file=$1 soname path
    local -A resolved=()
    while read -r soname _ path _; do
        [ -n "$path" ] && resolved[$soname]=$path
    done < <(ldd "$file" | grep ' => ')
    for soname in $(objdump -p "$file" | awk '$1 == "NEEDED" { print $2 }'); do
        in_base "$soname" && continue
        [ -e "$folder/lib/$soname" ] && continue
        path=${resolved[$soname]:-}
        if [ -z "$path" ] || [ "$path" = "not" ]; then
            echo "portable.sh: $file needs $soname, which this system does not have" >&2
            exit 1
        fi
        cp -L "$path" "$folder/lib/$soname"
        chmod 0644 "$folder/lib/$soname"
        bundle_needs "$path"
    done
}

install -m 0755 "$prefix/bin/PellixDava" "$folder/PellixDava"
bundle_needs "$prefix/bin/PellixDava"
for plugin in "${plugins[@]}"; do
    mkdir -p "$folder/plugins/$(dirname "$plugin")"
    cp "$plugin_root/$plugin" "$folder/plugins/$plugin"
    bundle_needs "$plugin_root/$plugin"
done

# Each file finds its libraries beside itself, in lib/: a run path is not inherited.
# shellcheck disable=SC2016 # $ORIGIN is for the dynamic loader
patchelf --set-rpath '$ORIGIN/lib' "$folder/PellixDava"
# shellcheck disable=SC2016
for library in "$folder"/lib/*; do
    patchelf --set-rpath '$ORIGIN' "$library"
done
# shellcheck disable=SC2016
for plugin in "${plugins[@]}"; do
    patchelf --set-rpath '$ORIGIN/../../lib' "$folder/plugins/$plugin"
done

# qt.conf beside the program is what makes Qt look for its plugins here; it is also how the
# program knows it runs as a portable copy.
printf '[Paths]\nPrefix=.\nPlugins=plugins\n' > "$folder/qt.conf"
# The folder's own entry names the program beside it, as in an AppImage: the installed one's
# path would start a copy that is not there. The copy writes the user's entries, with its full
# path, when it starts.
sed -e "s|^Exec=[^ ]*/PellixDava|Exec=PellixDava|" "$prefix/share/applications/$id.desktop" \
    > "$folder/$id.desktop"
chmod 0644 "$folder/$id.desktop"
install -m 0644 "$prefix/share/icons/hicolor/scalable/apps/$id.svg" "$folder/$id.svg"
install -m 0644 "$prefix/share/icons/hicolor/256x256/apps/$id.png" "$folder/$id.png"

mkdir -p "$out"
tarball=$out/PellixDava-$version-$(uname -m).tar.gz
tar --sort=name --owner=0 --group=0 --numeric-owner -C "$work" -czf "$tarball" PellixDava
echo "$tarball"
