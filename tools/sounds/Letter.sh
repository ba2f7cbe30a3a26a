#!/bin/sh
# outputs: letter_write letter_fold letter_stamp
# The letter level's sounds: the pen scratching over paper, the letter folded into its envelope,
# and the rubber stamp pressed down.
set -eu
out=${1:?usage: Letter.sh OUT_DIR}
# write: fine scratchy strokes, one second, loops while the pen is held
$SOX -n $FMT "$out/letter_write.wav" synth 1.0 whitenoise band 6000 2500 tremolo 11 85 gain -16
# fold: a paper rustle that rises and falls
$SOX -n $FMT "$out/letter_fold.wav" synth 0.5 pinknoise band 2500 2000 tremolo 18 60 fade q 0.05 0.5 0.2 gain -8
# stamp: a padded thump with a short woody click
$SOX -n $FMT "$out/letter_stamp.wav" synth 0.22 sine 110-60 fade q 0.001 0.22 0.15 gain -2
