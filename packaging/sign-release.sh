#!/usr/bin/env bash
# Signs a release of the portable copy and writes the update feed that announces it
# (docs/updates.md). Needs openssl 3 (Ed25519) and python3 for the JSON.
#
#   packaging/sign-release.sh key SECRET.pem
#       makes a new signing key (keep it secret) and prints its public half, the value of
#       PELLIX_UPDATE_KEY for the builds that are to trust it
#   packaging/sign-release.sh public SECRET.pem
#       prints the public half of an existing key
#   packaging/sign-release.sh sign SECRET.pem FILE VERSION BUILD URL [NOTES.txt [PAGE]] > feed.json
#       signs FILE (the .tar.gz of the portable folder, or an AppImage) and prints the feed
#       announcing it at URL
set -euo pipefail

fail() { printf 'sign-release: %s\n' "$*" >&2; exit 1; }
usage() { sed -n '2,13s/^# \{0,1\}//p' "$0" >&2; exit 2; }

command -v openssl >/dev/null || fail "needs openssl"

# The raw 32-byte public key, base64: the last 32 bytes of its DER form.
public_key() { openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | base64 -w0; echo; }

case "${1:-}" in
key)
    [ $# -eq 2 ] || usage
    [ -e "$2" ] && fail "$2 exists already; a new key would make every built copy refuse updates"
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$2")
    public_key "$2"
    ;;
public)
    [ $# -eq 2 ] || usage
    public_key "$2"
    ;;
sign)
    [ $# -ge 6 ] && [ $# -le 8 ] || usage
    secret=$2 file=$3 version=$4 build=$5 url=$6 notes=${7:-} page=${8:-}
    [ -f "$file" ] || fail "no file $file"
    [[ "$version" =~ ^[0-9]+(\.[0-9]+)*$ ]] || fail "the version must be dotted numbers, such as 1.4.2"
    [[ "$build" =~ ^[0-9]+$ ]] || fail "the build must be a whole number"
    [ -z "$notes" ] || [ -f "$notes" ] || fail "no notes file $notes"
    command -v python3 >/dev/null || fail "needs python3"
    signature=$(openssl pkeyutl -sign -rawin -inkey "$secret" -in "$file" | base64 -w0)
    sha256=$(openssl dgst -sha256 -r "$file" | cut -d' ' -f1)
    size=$(stat -c %s "$file")
    VERSION=$version BUILD=$build URL=$url SIZE=$size SHA256=$sha256 SIGNATURE=$signature \
        NOTES=$notes PAGE=$page python3 - <<'PY'
import json, os
feed = {
    "version": os.environ["VERSION"],
    "build": os.environ["BUILD"],
    "url": os.environ["URL"],
    "size": int(os.environ["SIZE"]),
    "sha256": os.environ["SHA256"],
    "signature": os.environ["SIGNATURE"],
    "notes": open(os.environ["NOTES"], encoding="utf-8").read().strip() if os.environ["NOTES"] else "",
}
if os.environ["PAGE"]:
    feed["page"] = os.environ["PAGE"]
print(json.dumps(feed, indent=2, ensure_ascii=False))
PY
    ;;
*)
    usage
    ;;
esac
