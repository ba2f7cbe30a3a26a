#!/bin/sh
# outputs: lip_pop lip_squish lip_wipe lip_nope lip_rub lip_gloss
# The lip spa level's sounds: a pimple plucked, cream dabbed, a cotton wipe, the wrong tool, the
# sponge's soft rub (loops) and the gloss wand's shimmer (loops).
set -eu
out=${1:?usage: LipSpa.sh OUT_DIR}
# lip_pop: a short bright pop with a falling pitch
$SOX -n $FMT "$out/lip_pop.wav" synth 0.09 sine 900-260 fade q 0.002 0.09 0.05 gain -6
# lip_squish: a soft wet squeeze of cream
$SOX -n $FMT "$out/lip_squish.wav" synth 0.32 brownnoise band 700 500 tremolo 14 60 fade q 0.03 0.32 0.14 gain -2
# lip_wipe: a gentle swish of cotton over skin
$SOX -n $FMT "$out/lip_wipe.wav" synth 0.5 pinknoise band 3200 2200 fade h 0.15 0.5 0.25 gain -10
# lip_nope: two low soft buzzes
$SOX -n $FMT "$out/lip_nope.wav" synth 0.12 square 180 fade q 0.005 0.12 0.04 gain -18 pad 0 0.06 repeat 1
# lip_rub: a damp, muffled rub; one second, loops cleanly
$SOX -n $FMT "$out/lip_rub.wav" synth 1.0 brownnoise band 900 600 tremolo 4 70 gain -4
# lip_gloss: a high glassy shimmer; one second, loops cleanly
$SOX -n $FMT "$out/lip_gloss.wav" synth 1.0 sine 2637 sine 3136 tremolo 8 60 gain -22
