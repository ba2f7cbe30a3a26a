#!/bin/sh
# outputs: kitchen_clink kitchen_wrong kitchen_sponge
# The kitchen's own sounds; the liquid, the spray and the pick-up use the shared squirt, shower
# and pick clips.
set -eu
out=${1:?usage: Kitchen.sh OUT_DIR}
: "${SOX:?}" "${FMT:?}"
# clink: a dish set down in its place, two bright partials that ring briefly
$SOX -n $FMT "$out/kitchen_clink.wav" synth 0.35 sine 2350 sine 3520 remix - fade q 0.002 0.35 0.3 gain -9
# wrong: a soft low bonk for a dish that does not belong there
$SOX -n $FMT "$out/kitchen_wrong.wav" synth 0.22 square 180-120 lowpass 900 fade q 0.005 0.22 0.12 gain -12
# sponge: one squishy scrub stroke, noise swept down and chopped
$SOX -n $FMT "$out/kitchen_sponge.wav" synth 0.5 pinknoise band 1800 1400 tremolo 9 80 fade q 0.02 0.5 0.15 gain -9
