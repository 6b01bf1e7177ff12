#!/usr/bin/env bash
# Installs a build tree into a temporary root and checks what lands there: the files against
# installed-files.txt, the desktop entries and the AppStream metadata with their validators,
# the icons' sizes and the SVG against its PNG, the manual pages and the bash completions.
#
# usage: check-install.sh BUILD_DIR
set -euo pipefail

build=$1
here=$(dirname "$(readlink -f "$0")")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=$root/usr
failures=()
fail() { failures+=("$*"); }

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

# The table: every row must be installed, and every installed file must be named by some row.
patterns=()
while read -r installed; do
    [ -z "$installed" ] || [ "${installed:0:1}" = "#" ] && continue
    patterns+=("$installed")
    compgen -G "$prefix/$installed" >/dev/null || fail "not installed: $installed"
done <"$here/installed-files.txt"
while read -r file; do
    relative=${file#"$prefix"/}
    named=
    for pattern in "${patterns[@]}"; do
        # shellcheck disable=SC2053 # the row is a pattern
        [[ $relative == $pattern ]] && { named=1; break; }
    done
    [ -n "$named" ] || fail "installed but in no row of installed-files.txt: $relative"
done < <(find "$root" \( -type f -o -type l \) | sort)

for desktop in "$prefix"/share/applications/*.desktop; do
    output=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $output"
    [ -z "$output" ] || fail "desktop-file-validate: $output"
done
for metainfo in "$prefix"/share/metainfo/*.xml; do
    output=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $output"
done
output=$(appstreamcli validate-tree --no-net "$root" 2>&1) || fail "appstreamcli validate-tree: $output"

# Each PNG as large as its folder says, and the SVG drawing the same picture as the largest.
icons=$prefix/share/icons/hicolor
for png in "$icons"/*x*/apps/*.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    file -b "$png" | grep -q "^PNG image data, ${size%x*} x ${size#*x}," ||
        fail "$png is not a ${size} PNG: $(file -b "$png")"
done
svg=$icons/scalable/apps/app.pellix.PellixDava.svg
if command -v rsvg-convert >/dev/null && command -v compare >/dev/null; then
    rsvg-convert -w 256 -h 256 "$svg" -o "$root/svg.png"
    # Root mean square difference, 0 to 1; antialiasing alone stays far below a hundredth.
    difference=$(compare -metric RMSE "$root/svg.png" "$icons/256x256/apps/app.pellix.PellixDava.png" \
        null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p') || true
    awk -v d="$difference" 'BEGIN { exit !(d != "" && d < 0.01) }' ||
        fail "the SVG icon differs from the 256 px PNG (RMSE ${difference:-unknown})"
else
    fail "rsvg-convert and ImageMagick's compare are needed to compare the SVG icon"
fi

# Manual pages format without a warning; completions parse.
for page in "$prefix"/share/man/man1/*.1; do
    grep -q '^\.so ' "$page" && continue
    if ! output=$(groff -man -ww -Wbreak -z -Tutf8 "$page" 2>&1) || [ -n "$output" ]; then
        fail "groff on $(basename "$page"): $output"
    fi
done
for completion in "$prefix"/share/bash-completion/completions/*; do
    bash -n "$completion" 2>/dev/null || fail "bash cannot parse $(basename "$completion")"
done

if [ ${#failures[@]} -gt 0 ]; then
    printf '%s\n' "${failures[@]}" >&2
    exit 1
fi
echo "installed tree checked: $(find "$root" -type f | wc -l) files"
