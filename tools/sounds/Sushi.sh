#!/bin/sh
# outputs: sushi_chop sushi_lid sushi_bowl sushi_roll
# The sushi level's sounds: the knife on the board, the cooker lid, the rice bowl being moved,
# and the bamboo mat rolling (loops while the mat moves).
set -eu
out=${1:?usage: Sushi.sh OUT_DIR}
# chop: a short woody knock with a thin metallic edge
$SOX -n $FMT "$out/sushi_chop.wav" synth 0.09 pinknoise band 900 500 synth 0.09 sine mix 180 fade q 0.002 0.09 0.07 gain -4
# lid: a light metal clink, two partials ringing out
$SOX -n $FMT "$out/sushi_lid.wav" synth 0.35 sine 1320 sine mix 1870 fade q 0.002 0.35 0.3 gain -10
# bowl: rice grains rustling in the bowl as it is lifted
$SOX -n $FMT "$out/sushi_bowl.wav" synth 0.4 whitenoise band 3500 2000 tremolo 22 80 fade q 0.04 0.4 0.15 gain -12
# roll: the mat's slats clattering softly; one second, loops cleanly
$SOX -n $FMT "$out/sushi_roll.wav" synth 1.0 brownnoise band 700 400 tremolo 12 85 gain -6
