#!/usr/bin/env bash
# Runs every fuzzer for the given number of seconds, starting from the seeds in corpus/<name>.
# New inputs go to a working corpus in the build directory, so the repository stays clean.
set -euo pipefail
build=${1:?build directory}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for fuzzer in "$build"/tests/fuzz/*Fuzz; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer" Fuzz)
    seeds="$here/corpus/${name,,}"
    work="$build/fuzz-corpus/${name,,}"
    mkdir -p "$work" "$seeds"
    echo "==> $name for ${seconds}s"
    if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$build/fuzz-crash-${name,,}-" "$work" "$seeds" 2>"$build/fuzz-${name,,}.log"; then
        echo "!! $name found a failure; see $build/fuzz-${name,,}.log"
        tail -n 30 "$build/fuzz-${name,,}.log"
        status=1
    else
        grep -E '^(#[0-9]+|Done)' "$build/fuzz-${name,,}.log" | tail -n 1
    fi
done
exit $status
