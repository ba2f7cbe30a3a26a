#!/bin/sh
# outputs: fan_unscrew fan_dust fan_click
# The fan level's sounds: a blade unscrewed and falling off, the feather duster's soft swish
# (a seamless loop while it is held), and the front frame clicking back on.
set -eu
out=${1:?usage: FanManager.sh OUT_DIR}
# fan_unscrew: a ratchety rising squeak, then a falling whoosh
$SOX -n $FMT "$out/fan_unscrew_a.wav" synth 0.18 square 600-900 tremolo 30 80 fade q 0.005 0.18 0.04 gain -16
$SOX -n $FMT "$out/fan_unscrew_b.wav" synth 0.3 pinknoise sinc 2000-400 fade q 0.02 0.3 0.2 gain -9
$SOX "$out/fan_unscrew_a.wav" "$out/fan_unscrew_b.wav" "$out/fan_unscrew.wav"
rm -f "$out/fan_unscrew_a.wav" "$out/fan_unscrew_b.wav"
# fan_dust: a breathy feather swish
$SOX -n $FMT "$out/fan_dust.wav" synth 1.0 pinknoise band 4000 2500 tremolo 3 60 gain -16
# fan_click: two quick plastic clicks
$SOX -n $FMT "$out/fan_click_a.wav" synth 0.04 square 2400 fade q 0.001 0.04 0.03 gain -12
$SOX -n $FMT "$out/fan_click_r.wav" trim 0 0.06
$SOX "$out/fan_click_a.wav" "$out/fan_click_r.wav" "$out/fan_click_a.wav" "$out/fan_click.wav"
rm -f "$out/fan_click_a.wav" "$out/fan_click_r.wav"
