#!/bin/sh
# outputs: fspa_wipe fspa_pop fspa_dab fspa_gel fspa_roll
# The face spa's sounds: a soft wipe, the pimple's pop, a cream dab, the lip gel going on and the
# face roller's gentle loop.
set -eu
out=${1:?usage: FaceSpa.sh OUT_DIR}
# wipe: a soft cloth swish, filtered noise that swells and falls
$SOX -n $FMT "$out/fspa_wipe.wav" synth 0.45 pinknoise band 1800 1200 fade q 0.12 0.45 0.25 gain -10
# pop: a short bright pluck with a falling tone
$SOX -n $FMT "$out/fspa_pop.wav" synth 0.09 sine 900-300 fade q 0.002 0.09 0.05 gain -4
# dab: a soft wet squelch
$SOX -n $FMT "$out/fspa_dab.wav" synth 0.16 brownnoise band 700 400 fade q 0.01 0.16 0.1 gain -2
# gel: a gentle sparkle rising as the mask goes on
$SOX -n $FMT "$out/fspa_gel.wav" synth 0.35 sine 600-1400 fade q 0.01 0.35 0.2 tremolo 18 40 gain -10
# roll: a smooth low hum with a slow swell, one second, loops cleanly
$SOX -n $FMT "$out/fspa_roll.wav" synth 1.0 pinknoise band 500 300 tremolo 2 50 gain -12
