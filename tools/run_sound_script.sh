#!/bin/sh
# Runs one level family's sound script (tools/sounds/<Family>.sh) into a fresh folder, then moves
# the finished files in whole, so a reader never sees a partial file.
#   tools/run_sound_script.sh SCRIPT OUT_DIR
set -eu
script=${1:?usage: run_sound_script.sh SCRIPT OUT_DIR}
final=${2:?usage: run_sound_script.sh SCRIPT OUT_DIR}
command -v sox >/dev/null 2>&1 || { echo "run_sound_script.sh: sox is not installed" >&2; exit 1; }
mkdir -p "$final"
gen=$(mktemp -d "$final/.gen.XXXXXX")
trap 'rm -rf "$gen"' EXIT INT TERM
SOX="sox -D -R -V1"
FMT="-r 44100 -b 16 -c 1"
export SOX FMT
sh "$script" "$gen"
for f in "$gen"/*.wav; do
    [ -e "$f" ] || continue
    mv -f "$f" "$final/"
done
