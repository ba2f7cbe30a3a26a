#!/bin/sh
# outputs: floor_sweep floor_thud
# The floor level's own sounds: the mop sweeping a piece of garbage away, and the soft thud of an
# item dropped where it does not belong.
set -eu
out=${1:?usage: FloorCleaning.sh OUT_DIR}
# floor_sweep: a quick brushy swish, noise swept down in pitch
$SOX -n $FMT "$out/floor_sweep.wav" synth 0.28 pinknoise sinc 2500-600 fade q 0.02 0.28 0.16 gain -7
# floor_thud: a low dull knock
$SOX -n $FMT "$out/floor_thud.wav" synth 0.16 sine 140-70 fade q 0.002 0.16 0.12 gain -4
