#!/usr/bin/env bash
# scripts/run without a display says so at once, before it installs or builds anything. A copy of the script runs
# beside stand-ins of scripts/deps and cmake that note being called.
set -u
source_dir=${1:?usage: run_script_test.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$source_dir/scripts/run" "$work/tree/scripts/run"
for tool in "$work/tree/scripts/deps" "$work/bin/cmake"; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/called"\n' "$(basename "$tool")" "$work" >"$tool"
    chmod +x "$tool"
done

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$work/bin:$PATH" \
    timeout 60 "$work/tree/scripts/run" >"$work/out" 2>"$work/err"
status=$?
[[ $status -eq 1 ]] || { echo "FAIL: ended with status $status"; cat "$work/out" "$work/err"; exit 1; }
grep -q '^No display' "$work/err" || { echo "FAIL: no word of the display:"; cat "$work/err"; exit 1; }
[[ ! -e "$work/called" ]] || { echo "FAIL: it installed or built first:"; cat "$work/called"; exit 1; }
echo "no display: told at once"
