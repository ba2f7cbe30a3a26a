#!/bin/sh
# Draws every baked sprite on one reviewing sheet, with its name, on a light checkerboard that
# shows where a sprite is transparent.
#   tools/contact_sheet.sh SPRITE_DIR OUT.png
# Environment: RSVG_CONVERT (default: rsvg-convert, Debian package librsvg2-bin).
set -eu

sprites=${1:?usage: contact_sheet.sh SPRITE_DIR OUT.png}
out=${2:?usage: contact_sheet.sh SPRITE_DIR OUT.png}
RSVG=${RSVG_CONVERT:-rsvg-convert}
[ -d "$sprites" ] || { echo "contact_sheet.sh: $sprites: no baked sprites (build the bake_art target)" >&2; exit 1; }

COLS=8
CELL=250   # a cell's picture area; the name goes below it
LABEL=34
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
list=$tmp/list
find "$sprites" -type f -name '*.png' | LC_ALL=C sort >"$list"
n=$(wc -l <"$list")
[ "$n" -gt 0 ] || { echo "contact_sheet.sh: no sprites under $sprites" >&2; exit 1; }

rows=$(((n + COLS - 1) / COLS))
W=$((COLS * (CELL + 20) + 20))
H=$((rows * (CELL + LABEL + 20) + 20))
body=$tmp/body.svg
{
    printf '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">\n' "$W" "$H"
    printf '<defs><pattern id="chk" width="20" height="20" patternUnits="userSpaceOnUse">'
    printf '<rect width="20" height="20" fill="#FFFFFF"/><rect width="10" height="10" fill="#E3EAF3"/>'
    printf '<rect x="10" y="10" width="10" height="10" fill="#E3EAF3"/></pattern></defs>\n'
    printf '<rect width="%d" height="%d" fill="#F4F7FB"/>\n' "$W" "$H"
    i=0
    while IFS= read -r png; do
        # Pixel size from the PNG header (big-endian width and height at byte 16).
        set -- $(od -An -tu1 -j16 -N8 "$png")
        w=$(($1 * 16777216 + $2 * 65536 + $3 * 256 + $4))
        h=$(($5 * 16777216 + $6 * 65536 + $7 * 256 + $8))
        col=$((i % COLS))
        row=$((i / COLS))
        x=$((20 + col * (CELL + 20)))
        y=$((20 + row * (CELL + LABEL + 20)))
        # Fit into the cell, keeping the proportions.
        if [ "$w" -ge "$h" ]; then dw=$CELL; dh=$((h * CELL / w)); else dh=$CELL; dw=$((w * CELL / h)); fi
        dx=$((x + (CELL - dw) / 2))
        dy=$((y + (CELL - dh) / 2))
        name=$(basename "$png" .png)
        printf '<rect x="%d" y="%d" width="%d" height="%d" rx="12" fill="url(#chk)" stroke="#C9D6E6"/>\n' "$x" "$y" "$CELL" "$CELL"
        printf '<image x="%d" y="%d" width="%d" height="%d" href="data:image/png;base64,' "$dx" "$dy" "$dw" "$dh"
        base64 -w0 "$png"
        printf '"/>\n'
        printf '<text x="%d" y="%d" font-family="DejaVu Sans" font-size="17" text-anchor="middle" fill="#2E3A59">%s</text>\n' \
            $((x + CELL / 2)) $((y + CELL + 24)) "$name"
        printf '<text x="%d" y="%d" font-family="DejaVu Sans" font-size="13" text-anchor="end" fill="#5B6B8C">%dx%d</text>\n' \
            $((x + CELL - 8)) $((y + 18)) "$w" "$h"
        i=$((i + 1))
    done <"$list"
    printf '</svg>\n'
} >"$body"
mkdir -p "$(dirname "$out")"
"$RSVG" --format=png --output="$tmp/sheet.png" "$body"
mv -f "$tmp/sheet.png" "$out"
echo "contact_sheet.sh: $n sprites on $out"
