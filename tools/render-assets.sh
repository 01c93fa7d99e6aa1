#!/bin/sh
# Renders the game's hand-written SVG art into the pictures the repository carries.
# The build never runs this: the rendered files are committed. Run it after editing
# anything under assets/src/ and commit the results.
#
# Needs rsvg-convert (Debian librsvg2-bin) and ImageMagick 6 at /usr/bin/convert; the
# convert on PATH may be a stand-in, so the real one is called by its full path.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
src=$root/assets/src
out=$root/assets
RSVG=${RSVG:-rsvg-convert}
CONVERT=${CONVERT:-/usr/bin/convert}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# svg -> png of an exact size
render() { "$RSVG" -w "$2" -h "$3" -f png -o "$4" "$1"; }

# svg -> baseline JFIF JPEG, three colour components (no alpha, no progressive scan)
jpeg() {
  render "$1" "$2" "$3" "$tmp/j.png"
  "$CONVERT" "$tmp/j.png" -background white -alpha remove -alpha off -colorspace sRGB \
    -type TrueColor -strip -interlace none -sampling-factor 2x2 -quality "${5:-88}" "JPEG:$4"
}

# svg -> 32-bit RGBA PNG
png32() {
  render "$1" "$2" "$3" "$tmp/p.png"
  "$CONVERT" "$tmp/p.png" -strip -define png:compression-level=9 "PNG32:$4"
}

jpeg "$src/start_background.svg" 850 443 "$out/start_background.jpg"
# Figures are drawn at the proportions of the 128 x 200 boxes that show them.
jpeg "$src/figure_1.svg" 320 500 "$out/figure_1.jpg" 90
jpeg "$src/figure_2.svg" 320 500 "$out/figure_2.jpg" 90
jpeg "$src/figure_3.svg" 320 500 "$out/figure_3.jpg" 90
jpeg "$src/battle_background.svg" 750 469 "$out/battle_background.jpg"

# The hall background is large; a palette-free PNG of a smooth painting stays well
# under the size budget, so no quantising is needed.
png32 "$src/hall_background.svg" 1025 608 "$out/hall_background.png"

# The icon a taskbar or window list shows for every window.
png32 "$src/icon.svg" 64 64 "$out/icon.png"

# One arrow drawing, turned losslessly for the other three directions.
png32 "$src/arrow.svg" 72 72 "$out/arrow_up.png"
"$CONVERT" "$out/arrow_up.png" -rotate 90 -strip "PNG32:$out/arrow_right.png"
"$CONVERT" "$out/arrow_up.png" -rotate 180 -strip "PNG32:$out/arrow_down.png"
"$CONVERT" "$out/arrow_up.png" -rotate 270 -strip "PNG32:$out/arrow_left.png"

# Attack beam: 8 frames, 70 ms each. The source's mask rectangle "reveal" is widened and
# the glowing head moved with it frame by frame, so the beam grows from the left. The
# ground is opaque white: frames are flattened and written without a transparent colour.
frames=""
for i in 0 1 2 3 4 5 6 7; do
  w=$(( (i + 1) * 350 / 8 + 40 ))
  head=$(( w - 24 )); [ "$head" -gt 350 ] && head=350
  sed -e "s/id=\"reveal\" width=\"[0-9.]*\"/id=\"reveal\" width=\"$w\"/" \
      -e "s/id=\"head\" transform=\"[^\"]*\"/id=\"head\" transform=\"translate($head 110)\"/" \
    "$src/attack_beam.svg" > "$tmp/beam$i.svg"
  render "$tmp/beam$i.svg" 377 220 "$tmp/beam$i.png"
  frames="$frames $tmp/beam$i.png"
done
# shellcheck disable=SC2086
"$CONVERT" $frames -background white -alpha remove -alpha off +dither -colors 128 \
  -set delay 7 -set dispose None -loop 0 "GIF:$out/attack_beam.gif"

# Hit burst: 14 frames, 60 ms each, on a transparent ground. Per frame: the burst's scale
# and turn, and the scale of the shock ring around it; each frame replaces the last.
frames=""
i=0
for spec in "0.2 0 0" "0.45 7 0" "0.75 14 0.3" "1.0 21 0.5" "1.1 28 0.65" "1.05 35 0.78" \
            "0.95 42 0.88" "0.85 49 0.96" "0.72 56 1.03" "0.6 63 1.08" "0.48 70 1.12" \
            "0.36 77 1.15" "0.24 84 0" "0.12 91 0"; do
  # shellcheck disable=SC2086
  set -- $spec
  sed -e "s/id=\"burst\" transform=\"[^\"]*\"/id=\"burst\" transform=\"translate(190 131) scale($1) rotate($2)\"/" \
      -e "s/id=\"ring\" transform=\"[^\"]*\"/id=\"ring\" transform=\"translate(190 131) scale($3)\"/" \
    "$src/hit_burst.svg" > "$tmp/hit$i.svg"
  render "$tmp/hit$i.svg" 380 262 "$tmp/hit$i.png"
  frames="$frames $tmp/hit$i.png"
  i=$((i + 1))
done
# GIF has one-bit transparency: cut the alpha at the middle so the soft rim becomes a
# clean edge instead of a fringe of half-dark pixels.
# shellcheck disable=SC2086
"$CONVERT" $frames -channel A -threshold 50% +channel +dither -colors 96 \
  -set delay 6 -set dispose Background -loop 0 "GIF:$out/hit_burst.gif"

# Map picture of the first map (content, not embedded).
map=$root/content/map/img
mkdir -p "$map"
png32 "$src/map_xinshoucun.svg" 432 372 "$tmp/map.png"
cp "$tmp/map.png" "$map/新手村.tnw"

# Monster pictures, served by tools/monster-server.py (not embedded).
pics=$root/tools/monster-pictures
mkdir -p "$pics"
for f in "$src"/monsters/*.svg; do
  name=$(basename "$f" .svg)
  png32 "$f" 240 360 "$pics/$name.png"
done

echo "rendered assets into $out, $map and $pics"
