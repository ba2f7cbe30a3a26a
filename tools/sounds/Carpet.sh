#!/bin/sh
# outputs: carpet_vacuum carpet_dryer
# The carpet level's tool sounds, both seamless one-second loops played while the tool is held:
# the vacuum cleaner's motor and the hair dryer's fan.
set -eu
out=${1:?usage: Carpet.sh OUT_DIR}
# carpet_vacuum: a low motor hum with a rushing of air over it
$SOX -n $FMT "$out/carpet_vacuum.wav" synth 1.0 sawtooth 110 brownnoise mix band 900 700 gain -8
# carpet_dryer: a steady high fan whirr
$SOX -n $FMT "$out/carpet_dryer.wav" synth 1.0 pinknoise band 2200 1200 tremolo 40 20 gain -12
