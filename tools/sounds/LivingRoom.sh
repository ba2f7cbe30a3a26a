#!/bin/sh
# outputs: living_thump living_plop living_wrong living_mop
# The living room's own sounds; picking a piece up uses the shared pick clip.
set -eu
out=${1:?usage: LivingRoom.sh OUT_DIR}
: "${SOX:?}" "${FMT:?}"
# thump: a basket set down on the floor, a short low knock
$SOX -n $FMT "$out/living_thump.wav" synth 0.25 sine 110-60 fade q 0.002 0.25 0.2 gain -4
# plop: something soft dropped into a basket
$SOX -n $FMT "$out/living_plop.wav" synth 0.18 sine 520-260 fade q 0.003 0.18 0.12 gain -8
# wrong: a muted double bump for a piece that does not go there
$SOX -n $FMT "$out/living_wrong.wav" synth 0.3 square 150 tremolo 10 100 lowpass 700 fade q 0.01 0.3 0.1 gain -13
# mop: a wet swish that loops while the mop is held
$SOX -n $FMT "$out/living_mop.wav" synth 1.0 brownnoise band 900 700 tremolo 2 60 gain -6
