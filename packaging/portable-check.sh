#!/usr/bin/env bash
# Checks a portable tarball as a user would get it: unpacked anywhere, every library of every
# file in it resolves inside the folder or to one the system provides
# (portable-base-libraries.txt, and what those need in turn), the program's run path points
# into the folder, Qt takes its plugins from the folder only, and the program starts.
#
# usage: portable-check.sh TARBALL
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 TARBALL" >&2; exit 2; }
tarball=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH

fail() { echo "portable-check: $*" >&2; exit 1; }

# One top folder, the agreed layout.
tops=$(tar tzf "$tarball" | cut -d/ -f1 | sort -u)
[ "$tops" = PellixDava ] || fail "the tarball holds $tops, not one folder PellixDava/"
tar xzf "$tarball" -C "$work"
folder=$work/PellixDava
for entry in PellixDava qt.conf lib plugins app.pellix.PellixDava.desktop \
    app.pellix.PellixDava.svg app.pellix.PellixDava.png; do
    [ -e "$folder/$entry" ] || fail "$entry is missing"
done

# What the system may provide: the listed libraries and whatever they load themselves.
declare -A allowed=()
while read -r soname; do
    allowed[$soname]=1
    path=$(ldconfig -p | awk -v name="$soname" '$1 == name && !seen { print $NF; seen = 1 }')
    [ -n "$path" ] || continue
    while read -r dependency _; do
        allowed[$(basename "$dependency")]=1
    done < <(ldd "$path" | awk '$2 == "=>" { print $1 } $1 ~ /^\// { print $1 }')
done < <(grep -v -e '^#' -e '^$' "$here/portable-base-libraries.txt")

problems=()
while read -r file; do
    [[ $(file -b "$file") == ELF* ]] || continue
    while read -r line; do
        case $line in
            *"not found"*) problems+=("${file#"$work"/}: $line") ;;
            *" => $folder/"*) ;;
            *" => /"*)
                soname=${line%% *}
                [ -n "${allowed[$soname]:-}" ] ||
                    problems+=("${file#"$work"/}: $soname from the system: ${line#* => }")
                ;;
        esac
    done < <(ldd "$file")
done < <(find "$folder" -type f)
if [ ${#problems[@]} -gt 0 ]; then
    printf '  %s\n' "${problems[@]}" >&2
    fail "libraries resolve outside the folder"
fi

runpath=$(objdump -p "$folder/PellixDava" | awk '$1 == "RUNPATH" { print $2 }')
# shellcheck disable=SC2016 # $ORIGIN is for the dynamic loader
[ "$runpath" = '$ORIGIN/lib' ] || fail "PellixDava's run path is \"$runpath\", not \$ORIGIN/lib"

# Started from another directory, as a user would. Help comes before Qt starts; a request it
# cannot read comes after, once Qt has loaded its platform, which tells where it found it.
output=$(cd / && "$folder/PellixDava" --help 2>&1) ||
    fail "PellixDava --help failed:"$'\n'"$output"
grep -q '^usage: PellixDava' <<<"$output" || fail "no usage text from PellixDava --help"
status=0
output=$(cd / && QT_QPA_PLATFORM=offscreen QT_DEBUG_PLUGINS=1 "$folder/PellixDava" --no-such-option 2>&1) ||
    status=$?
[ "$status" -eq 2 ] || fail "PellixDava --no-such-option ended with $status, not 2:"$'\n'"$output"
plugin_root=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || true)
if [ -n "$plugin_root" ] && grep -q "$plugin_root" <<<"$output"; then
    fail "Qt looked for plugins in the system's $plugin_root"
fi
grep -q "$folder/plugins/platforms" <<<"$output" || fail "Qt did not look in the folder's plugins"
echo "portable-check: $(basename "$tarball") is self-contained and starts"
