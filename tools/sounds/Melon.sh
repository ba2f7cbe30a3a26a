#!/bin/sh
# outputs: mkov_snap mkov_lash mkov_spray mkov_blend mkov_pencil mkov_brush mkov_gloss
# The make-over's sounds: the band snapping on, a lash pressed on, and the loops of the spray,
# the blending sponge, the pencil, the powder brushes and the gloss wand while they are held.
set -eu
out=${1:?usage: Melon.sh OUT_DIR}
# snap: an elastic twang
$SOX -n $FMT "$out/mkov_snap.wav" synth 0.18 pluck 330 fade q 0.002 0.18 0.1 gain -5
# lash: a light tap with a soft high tail
$SOX -n $FMT "$out/mkov_lash.wav" synth 0.12 sine 1500-2200 fade q 0.002 0.12 0.08 gain -9
# spray: bursts of fine mist (loops)
$SOX -n $FMT "$out/mkov_spray.wav" synth 1.0 whitenoise band 6000 2500 tremolo 4 80 gain -16
# blend: soft dabbing (loops)
$SOX -n $FMT "$out/mkov_blend.wav" synth 1.0 brownnoise band 600 300 tremolo 5 85 gain -8
# pencil: a dry fine scratch (loops)
$SOX -n $FMT "$out/mkov_pencil.wav" synth 1.0 pinknoise band 4200 1200 tremolo 9 60 gain -18
# brush: a soft powdery swish (loops)
$SOX -n $FMT "$out/mkov_brush.wav" synth 1.0 pinknoise band 2200 1600 tremolo 3 70 gain -15
# gloss: a glossy squeak (loops)
$SOX -n $FMT "$out/mkov_gloss.wav" synth 1.0 sine 700 tremolo 6 60 band 900 500 gain -20
