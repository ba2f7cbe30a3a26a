#!/bin/sh
# Bakes the game's SVG sprite sources into the PNG sprites the asset library loads.
#
#   tools/bake_art.sh SVG PNG                  bake one sprite (and its sidecar PNG-stem.json)
#   tools/bake_art.sh --prune ART_DIR SPRITE_DIR
#                                              delete baked sprites whose SVG source is gone
#                                              (with their pixel caches, see bake_pixels.cpp)
#
# One SVG user unit is one pixel and sprites are baked at zoom 1, so the pixel size of a sprite
# is the SVG's width x height. World sprites use the fixed 100 pixels per world unit (a 250 px
# wide tool is 2.5 units wide); UI sprites are drawn in canvas units of the 1080x1920 canvas.
# The root <svg> element may carry data-pivot="X Y" (0..1 from the bottom-left, default the
# centre). The sidecar always states the ppu, names its source (so pruning only ever touches
# baked files) and the pivot where it is not the centre.
#
# Environment: RSVG_CONVERT (default: rsvg-convert, from the Debian package librsvg2-bin).
set -eu

PPU=100
RSVG=${RSVG_CONVERT:-rsvg-convert}

die() {
    echo "bake_art.sh: $*" >&2
    exit 1
}

if [ "${1:-}" = "--prune" ]; then
    art=${2:?usage: bake_art.sh --prune ART_DIR SPRITE_DIR}
    sprites=${3:?usage: bake_art.sh --prune ART_DIR SPRITE_DIR}
    [ -d "$sprites" ] || exit 0
    find "$sprites" -type f -name '*.json' | while IFS= read -r side; do
        src=$(sed -n 's/.*"source": *"\([^"]*\)".*/\1/p' "$side")
        # Not one of ours: leave it alone.
        [ -n "$src" ] || continue
        if [ ! -f "$art/$src" ]; then
            png=${side%.json}.png
            echo "bake_art.sh: removing $png (its source art/$src is gone)"
            rm -f "$png" "$side" "${side%.json}.pixels"
        fi
    done
    exit 0
fi

svg=${1:?usage: bake_art.sh SVG PNG}
png=${2:?usage: bake_art.sh SVG PNG}
[ -f "$svg" ] || die "$svg: no such file"
command -v "$RSVG" >/dev/null 2>&1 || die "rsvg-convert not found; install the Debian package librsvg2-bin"

# The opening <svg ...> tag, on one line.
tag=$(tr '\n\r\t' '   ' <"$svg" | sed -n 's/^[^<]*\(<[?!][^>]*>[^<]*\)*<svg\([^>]*\)>.*$/\2/p')
[ -n "$tag" ] || die "$svg: no <svg> root element found"
attr() {
    printf '%s\n' " $tag" | sed -n "s/.*[[:space:]]$1=\"\\([^\"]*\\)\".*/\\1/p"
}
width=$(attr width)
height=$(attr height)
case "$width" in '' | *[!0-9]*) die "$svg: the root needs a whole-pixel width (width=\"250\"), found '$width'" ;; esac
case "$height" in '' | *[!0-9]*) die "$svg: the root needs a whole-pixel height (height=\"250\"), found '$height'" ;; esac

pivot=$(attr data-pivot)
pivot_json=""
if [ -n "$pivot" ]; then
    pivot_json=$(printf '%s\n' "$pivot" | awk '
        NF != 2 { exit 1 }
        {
            for (i = 1; i <= 2; i++)
                if ($i !~ /^([0-9]+[.]?[0-9]*|[.][0-9]+)$/ || $i + 0 > 1) exit 1
            printf ", \"pivot\": [%g, %g]", $1, $2
        }') || die "$svg: data-pivot must be two numbers in 0..1 (\"0.5 1\"), found '$pivot'"
fi

# The path of the source relative to the art folder: the same as the sprite's below sprites/.
case "$svg" in
    */assets/art/*) rel=${svg#*/assets/art/} ;;
    assets/art/*) rel=${svg#assets/art/} ;;
    *) rel=$(basename "$svg") ;;
esac

out_dir=$(dirname "$png")
mkdir -p "$out_dir"
side=${png%.png}.json
# Written beside the target and moved in whole, so a reader never sees a half-written file.
tmp_png=$(mktemp "$out_dir/.bake.XXXXXX")
tmp_side=$(mktemp "$out_dir/.bake.XXXXXX")
trap 'rm -f "$tmp_png" "$tmp_side"' EXIT INT TERM

"$RSVG" --format=png --zoom=1 --output="$tmp_png" "$svg" || die "$svg: rsvg-convert failed"
printf '{"ppu": %s%s, "source": "%s"}\n' "$PPU" "$pivot_json" "$rel" >"$tmp_side"
chmod 644 "$tmp_png" "$tmp_side"
mv -f "$tmp_png" "$png"
mv -f "$tmp_side" "$side"
