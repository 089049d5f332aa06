#!/bin/bash
# make_lookalikes.sh OUT [CORPUS]: a folder of look-alike images with known
# answers. Every photograph of CORPUS/photos is an original; 351 of them get
# one planted copy each, made with ImageMagick: smaller, re-encoded, stored
# as WebP or PNG, or slightly brightened. OUT/../truth.tsv lists
# copy<TAB>original. Made once; reused when OUT exists.
set -euo pipefail
OUT=$1
CORPUS=${2:-$(cd "$(dirname "$0")/../.." && pwd)/../shared/corpus}
[ -d "$OUT" ] && exit 0
command -v convert >/dev/null || { echo "needs ImageMagick (apt-get install imagemagick)" >&2; exit 2; }
mkdir -p "$OUT"
TRUTH=$(dirname "$OUT")/truth.tsv
: >"$TRUTH"
mapfile -t photos < <(find "$CORPUS/photos" -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.png' -o -iname '*.webp' \) | sort)
originals=()
i=0
for p in "${photos[@]}"; do
    ext=${p##*.}
    originals+=("$OUT/orig$(printf %04d $i).${ext,,}")
    cp "$p" "${originals[-1]}"
    i=$((i + 1))
done
# Planted copies: walk the originals in order, cycling through the kinds,
# until 351 are made (some originals get two).
kinds=(half webp png q60 small800 bright)
n=0
j=0
while [ $n -lt 351 ]; do
    src=${originals[$((j % i))]}
    kind=${kinds[$((n % ${#kinds[@]}))]}
    base="$OUT/copy$(printf %04d $n)_$kind"
    case $kind in
    half) dst=$base.jpg; convert "$src[0]" -resize 50% -quality 85 "$dst" ;;
    webp) dst=$base.webp; convert "$src[0]" -quality 80 "$dst" ;;
    png) dst=$base.png; convert "$src[0]" -resize 75% "$dst" ;;
    q60) dst=$base.jpg; convert "$src[0]" -quality 60 "$dst" ;;
    small800) dst=$base.jpg; convert "$src[0]" -resize '800x800>' -resize 90% -quality 90 "$dst" ;;
    bright) dst=$base.jpg; convert "$src[0]" -modulate 106 -quality 92 "$dst" ;;
    esac
    printf '%s\t%s\n' "$dst" "$src" >>"$TRUTH"
    n=$((n + 1))
    j=$((j + 1))
done
echo "$i originals, $n planted copies in $OUT"
