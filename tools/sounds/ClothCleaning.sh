#!/bin/sh
# outputs: cloth_drop cloth_wrong cloth_door cloth_box cloth_powder cloth_beep cloth_wash cloth_load
# The cloth washing level's own sounds; picking a garment up uses the shared pick clip.
set -eu
out=${1:?usage: ClothCleaning.sh OUT_DIR}
: "${SOX:?}" "${FMT:?}"
# drop: a garment landing softly in its basket
$SOX -n $FMT "$out/cloth_drop.wav" synth 0.2 pinknoise lowpass 1200 fade q 0.005 0.2 0.15 gain -8
# wrong: a low muffled double bump for a garment in the wrong basket
$SOX -n $FMT "$out/cloth_wrong.wav" synth 0.3 square 140 tremolo 9 100 lowpass 650 fade q 0.01 0.3 0.1 gain -13
# door: the machine's door latch, a knock with a metallic ring
$SOX -n $FMT "$out/cloth_door.wav" synth 0.3 sine 220-90 sine 1400 remix - fade q 0.002 0.3 0.25 gain -7
# box: the detergent box's lid snapping
$SOX -n $FMT "$out/cloth_box.wav" synth 0.08 square 900-500 fade q 0.001 0.08 0.05 gain -14
# powder: granules shaken out, a sandy rattle
$SOX -n $FMT "$out/cloth_powder.wav" synth 0.7 whitenoise highpass 3000 tremolo 18 90 fade q 0.05 0.7 0.2 gain -12
# beep: the start button, two short tones
$SOX -n $FMT "$out/cloth_beep.wav" synth 0.12 sine 1320 pad 0 0.06 gain -10
# wash: the drum turning in water, a low motor hum with a slow slosh; loops for the whole cycle
$SOX -n $FMT "$out/cloth_wash.wav" synth 2.0 brownnoise band 300 200 tremolo 1.5 70 synth 2.0 sine amod 55 gain -6
# load: the clothes pushed into the drum
$SOX -n $FMT "$out/cloth_load.wav" synth 0.4 pinknoise band 600 500 fade q 0.02 0.4 0.3 gain -8
