#!/bin/sh
# outputs: bed_wood bed_vacuum bed_roll bed_place
# The bedroom levels' sounds: wooden pieces clattering into the bucket, the vacuum's hum, the lint
# roller's sticky rolling, and an item settling into its place in the room.
set -eu
out=${1:?usage: Bedroom.sh OUT_DIR}
# wood: three hollow knocks, loopable while the pieces keep dropping
$SOX -n $FMT "$out/bed_wood_k1.wav" synth 0.09 pluck 220 fade q 0.001 0.09 0.07 gain -3
$SOX -n $FMT "$out/bed_wood_k2.wav" synth 0.11 pluck 180 fade q 0.001 0.11 0.08 gain -4
$SOX -n $FMT "$out/bed_wood_rest.wav" trim 0 0.08
$SOX "$out/bed_wood_k1.wav" "$out/bed_wood_rest.wav" "$out/bed_wood_k2.wav" "$out/bed_wood_rest.wav" "$out/bed_wood.wav"
rm -f "$out/bed_wood_k1.wav" "$out/bed_wood_k2.wav" "$out/bed_wood_rest.wav"
# vacuum: a steady motor hum over airy noise; one second, loops cleanly
$SOX -n $FMT "$out/bed_vacuum.wav" synth 1.0 brownnoise synth 1.0 sine mix 120 band 900 700 gain -6
# roller: soft crackle chopped by a slow tremolo; loops
$SOX -n $FMT "$out/bed_roll.wav" synth 1.0 pinknoise band 3200 2000 tremolo 9 80 gain -12
# place: a soft low thump with a bright tick
$SOX -n $FMT "$out/bed_place.wav" synth 0.16 sine 160-90 fade q 0.002 0.16 0.1 gain -4
