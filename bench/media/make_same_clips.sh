#!/bin/sh
# Makes the set the same-clip benchmark measures: originals cut from the
# corpus's sample videos, and planted copies of each (re-encodes, smaller
# sizes, 2-second cuts at either end, a rotation flag). Different originals
# from one long shot (the same place within a minute) must never join.
#
#   bench/media/make_same_clips.sh /work/shared/corpus/videos OUT
set -eu
src=${1:?corpus videos folder}
out=${2:?output folder}
mkdir -p "$out/originals" "$out/copies"
# Runs ffmpeg unless its output (the last argument) is already made.
ff() {
    for last; do :; done
    [ -s "$last" ] || nice ffmpeg -nostdin -hide_banner -loglevel error -y "$@"
}
x264() { echo -c:v libx264 -preset veryfast -pix_fmt yuv420p; }

# Originals: two as they are, the others cut from long shots.
cp "$src/cockatoo.mp4" "$out/originals/cockatoo.mp4"
ff -i "$src/Megamind.avi" -c:v libx264 -crf 16 -preset veryfast -c:a aac "$out/originals/megamind.mp4"
ff -i "$src/tree.avi" -c:v libx264 -crf 16 -preset veryfast "$out/originals/tree.mp4"
# A fixed camera over a street: the same place within a minute.
ff -ss 0 -t 20 -i "$src/vtest.avi" $(x264) -crf 16 "$out/originals/street-a.mp4"
ff -ss 30 -t 20 -i "$src/vtest.avi" $(x264) -crf 16 "$out/originals/street-b.mp4"
ff -ss 55 -t 20 -i "$src/vtest.avi" $(x264) -crf 16 "$out/originals/street-c.mp4"
# Longer clips: the whole street recording, and a 30-second recording.
ff -i "$src/vtest.avi" $(x264) -crf 16 "$out/originals/street.mp4"
ff -i "$src/mkv-basic.mkv" -map 0:v:0 -map 0:a:0 -vf scale=960:-2 $(x264) -crf 20 -c:a aac \
    "$out/originals/hall.mp4"

for o in "$out"/originals/*.mp4; do
    n=$(basename "$o" .mp4)
    d=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$o")
    c="$out/copies/$n"
    ff -i "$o" $(x264) -crf 18 -c:a copy "$c.crf18.mp4"
    ff -i "$o" $(x264) -crf 30 -c:a copy "$c.crf30.mp4"
    ff -i "$o" -c:v libx265 -preset ultrafast -crf 28 -tag:v hvc1 -c:a copy "$c.hevc.mp4"
    ff -i "$o" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -crf 34 -b:v 0 -c:a libopus "$c.vp9.webm"
    ff -i "$o" -vf scale=iw/2:-2 $(x264) -crf 23 -c:a copy "$c.half.mp4"
    ff -i "$o" -vf scale=iw/4:-2 $(x264) -crf 23 -c:a copy "$c.quarter.mp4"
    ff -ss 2 -i "$o" $(x264) -crf 20 -c:a copy "$c.cutstart.mp4"
    ff -i "$o" -t "$(echo "$d - 2" | bc)" $(x264) -crf 20 -c:a copy "$c.cutend.mp4"
    # Stored turned a quarter, shown upright through the rotation flag.
    # (the flag written by a remux: ffmpeg 5.1 drops it when encoding).
    ff -i "$o" -vf transpose=2 $(x264) -crf 20 -c:a copy "$out/turned.mp4"
    ff -i "$out/turned.mp4" -c copy -metadata:s:v:0 rotate=270 "$c.rotated.mp4"
    rm -f "$out/turned.mp4"
done
