#!/bin/sh
# outputs: veg_chop veg_tap
# The vegetable level's sounds: the knife going through a vegetable onto the board, and the tap's
# lever being turned.
set -eu
out=${1:?usage: Vegetable.sh OUT_DIR}
# chop: a crisp crunch and the board's knock under it
$SOX -n $FMT "$out/veg_chop.wav" synth 0.12 pinknoise band 1800 1200 synth 0.12 sine mix 140 fade q 0.002 0.12 0.09 gain -4
# tap: a short rising squeak of the lever
$SOX -n $FMT "$out/veg_tap.wav" synth 0.22 square 520-760 band 900 400 fade q 0.01 0.22 0.08 gain -14
