#!/bin/sh
# outputs: hair_buzz hair_shave
# The hair level's sounds: the trimmer's electric buzz and the razor's soft scrape, each looped
# while its tool is held.
set -eu
out=${1:?usage: HairClean.sh OUT_DIR}
# buzz: a rough motor tone with a little grit; one second, loops cleanly
$SOX -n $FMT "$out/hair_buzz.wav" synth 1.0 sawtooth 110 synth 1.0 square mix 220 lowpass 1800 gain -14
# shave: a brushy scrape in slow strokes
$SOX -n $FMT "$out/hair_shave.wav" synth 1.0 pinknoise band 4200 2600 tremolo 4 70 gain -12
