#!/bin/sh
# outputs: leg_sock leg_razor leg_oil leg_roll
# The leg spa level's sounds: the socks pulled off, the razor's buzz (loops), an oil drop and the
# roller's soft rumble (loops).
set -eu
out=${1:?usage: LegSpa.sh OUT_DIR}
# leg_sock: a stretchy pull that ends in a soft snap
$SOX -n $FMT "$out/leg_sock.wav" synth 0.35 pinknoise sinc 600-1800 fade q 0.05 0.35 0.08 gain -6
# leg_razor: an electric buzz; one second, loops cleanly
$SOX -n $FMT "$out/leg_razor.wav" synth 1.0 sawtooth 120 sawtooth 121 lowpass 1800 gain -20
# leg_oil: a round drip
$SOX -n $FMT "$out/leg_oil.wav" synth 0.14 sine 500-1100 fade q 0.004 0.14 0.09 gain -8
# leg_roll: a smooth rolling rumble; one second, loops cleanly
$SOX -n $FMT "$out/leg_roll.wav" synth 1.0 brownnoise band 300 200 tremolo 3 40 gain -2
