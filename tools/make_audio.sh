#!/bin/sh
# Synthesizes the game's sound effects and music loop with sox into an audio folder.
#   tools/make_audio.sh OUT_DIR
# Output is deterministic (no dither, repeatable), 44.1 kHz 16-bit mono WAV:
#   click.wav        the button click
#   bgMusic.wav      the background music loop (8 bars)
#   complete.wav     the level-complete jingle
#   fail.wav         the level-failed jingle
#   timeWarning.wav  the low-time tick (looped by the level session)
#   levelMusic.wav   a brighter loop for levels with their own music
#   squirt.wav, scrub.wav, shower.wav, pour.wav, pick.wav, whoosh.wav, splash.wav, squeak.wav,
#   sparkle.wav      the levels' tool and item sounds (scrub and pour loop seamlessly)
set -eu

out=${1:?usage: make_audio.sh OUT_DIR}
command -v sox >/dev/null 2>&1 || { echo "make_audio.sh: sox is not installed" >&2; exit 1; }
mkdir -p "$out"
tmp=$(mktemp -d)
# Finished files are moved in whole, so a reader (or a second build) never sees a partial file.
gen=$(mktemp -d "$out/.gen.XXXXXX")
trap 'rm -rf "$tmp" "$gen"' EXIT INT TERM
final=$out
out=$gen

SOX="sox -D -R -V1"
FMT="-r 44100 -b 16 -c 1"

# note NAME DURATION FREQ [GAIN_DB]: one plucked note with a short fade-out.
note() {
    $SOX -n $FMT "$tmp/$1.wav" synth "$2" pluck "$3" fade q 0.005 "$2" 0.08 gain "${4:--6}"
}
# rest NAME DURATION
rest() {
    $SOX -n $FMT "$tmp/$1.wav" trim 0 "$2"
}

# ---- click: a very short bright blip --------------------------------------------------------
$SOX -n $FMT "$out/click.wav" synth 0.045 sine 1800-900 fade q 0.002 0.045 0.03 gain -8

# ---- low-time tick: one short woodblock-like tick and a pause, one second long ------------------
$SOX -n $FMT "$tmp/tick.wav" synth 0.06 square 1200 fade q 0.001 0.06 0.05 gain -14
rest tickrest 0.94
$SOX "$tmp/tick.wav" "$tmp/tickrest.wav" "$out/timeWarning.wav"

# ---- complete: a rising major arpeggio ------------------------------------------------------------
i=0
parts=""
for f in 523.25 659.25 783.99 1046.50; do
    note "c$i" 0.16 "$f" -5
    parts="$parts $tmp/c$i.wav"
    i=$((i + 1))
done
note cend 0.7 1318.51 -5
$SOX $parts "$tmp/cend.wav" "$out/complete.wav"

# ---- fail: a falling minor figure -----------------------------------------------------------------
i=0
parts=""
for f in 392.00 349.23 311.13; do
    note "f$i" 0.22 "$f" -5
    parts="$parts $tmp/f$i.wav"
    i=$((i + 1))
done
note fend 0.8 261.63 -5
$SOX $parts "$tmp/fend.wav" "$out/fail.wav"

# ---- level sound effects ---------------------------------------------------------------------
# squirt: a short wet burst of band-passed noise with a falling edge
$SOX -n $FMT "$out/squirt.wav" synth 0.18 pinknoise band 1400 900 fade q 0.005 0.18 0.12 gain -6
# scrub: a bristly loop, noise chopped into strokes by a slow tremolo; one second, loops cleanly
$SOX -n $FMT "$out/scrub.wav" synth 1.0 pinknoise band 2600 1800 tremolo 6 90 gain -10
# shower: steady hiss of falling water (loops)
$SOX -n $FMT "$out/shower.wav" synth 1.0 whitenoise band 5000 3000 gain -14
# pour: a low glugging loop for the gel
$SOX -n $FMT "$out/pour.wav" synth 1.0 brownnoise band 400 250 tremolo 5 70 gain -4
# pick: a quick upward pluck
$SOX -n $FMT "$out/pick.wav" synth 0.12 pluck 880 fade q 0.002 0.12 0.06 gain -6
# whoosh: a sweep of noise for things thrown away
$SOX -n $FMT "$out/whoosh.wav" synth 0.35 pinknoise sinc 300-3000 fade q 0.08 0.35 0.2 gain -6
# splash: a bright noise burst with a soft tail
$SOX -n $FMT "$out/splash.wav" synth 0.5 whitenoise band 1800 1500 fade q 0.002 0.5 0.45 gain -8
# squeak: a rubber toy
$SOX -n $FMT "$out/squeak.wav" synth 0.2 sine 1200-1700 fade q 0.01 0.2 0.08 gain -10
# sparkle: two high bell notes
note sp0 0.12 2093.00 -8
note sp1 0.3 2637.02 -8
$SOX "$tmp/sp0.wav" "$tmp/sp1.wav" "$out/sparkle.wav"

# ---- loops: melody over a bass line, eight bars of four beats ---------------------------------------
# loop NAME BEAT MELODY... : melody notes are frequencies (0 = rest), one per beat; the bass plays
# the root of each bar (every fourth melody note's bar) an octave below.
loop() {
    name=$1; beat=$2; shift 2
    i=0
    mparts=""
    for f in "$@"; do
        if [ "$f" = 0 ]; then rest "m$name$i" "$beat"; else note "m$name$i" "$beat" "$f" -9; fi
        mparts="$mparts $tmp/m$name$i.wav"
        i=$((i + 1))
    done
    $SOX $mparts "$tmp/$name-melody.wav"
    bar=$(awk "BEGIN { print $beat * 4 }")
    bparts=""
    j=0
    for root in 130.81 110.00 87.31 98.00 130.81 110.00 87.31 98.00; do
        $SOX -n $FMT "$tmp/b$name$j.wav" synth "$bar" triangle "$root" fade q 0.01 "$bar" 0.2 gain -16
        bparts="$bparts $tmp/b$name$j.wav"
        j=$((j + 1))
    done
    $SOX $bparts "$tmp/$name-bass.wav"
    $SOX -m "$tmp/$name-melody.wav" "$tmp/$name-bass.wav" "$out/$name.wav" gain -n -3
}

# C  Am  F  G, twice; a calm tune for the menus and levels.
loop bgMusic 0.3 \
    523.25 659.25 783.99 659.25   440.00 523.25 659.25 523.25 \
    349.23 440.00 523.25 440.00   392.00 493.88 587.33 493.88 \
    523.25 659.25 783.99 1046.50  440.00 523.25 659.25 0 \
    349.23 440.00 523.25 698.46   392.00 493.88 587.33 0

# The same harmony, quicker and higher.
loop levelMusic 0.22 \
    1046.50 783.99 659.25 783.99  880.00 659.25 523.25 659.25 \
    698.46 523.25 440.00 523.25   783.99 587.33 493.88 587.33 \
    1046.50 783.99 659.25 523.25  880.00 659.25 523.25 0 \
    698.46 880.00 1046.50 880.00  783.99 987.77 1174.66 0

for f in "$gen"/*.wav; do
    mv -f "$f" "$final/"
done
