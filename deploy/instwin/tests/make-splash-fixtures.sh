#!/bin/sh
# Writes the splash pictures of the Instwin tests with ImageMagick into
# OUTDIR: the formats the setup shows, and an RLE-compressed one it
# refuses.  Pictures meant for screenshots use colours whose channels are
# 0 or 255 where the file keeps fewer than 8 bits a channel, so that every
# reader widens them alike.
#   make-splash-fixtures.sh OUTDIR
set -eu
out=$1
mkdir -p "$out"
cd "$out"
# Eight pure colours in bands, and a picture of many colours.
convert -size 64x48 xc:white \
  -fill red -draw 'rectangle 0,0 15,23' -fill lime -draw 'rectangle 16,0 31,23' \
  -fill blue -draw 'rectangle 32,0 47,23' -fill yellow -draw 'rectangle 48,0 63,23' \
  -fill cyan -draw 'rectangle 0,24 15,47' -fill magenta -draw 'rectangle 16,24 31,47' \
  -fill black -draw 'rectangle 32,24 47,47' pure.png
convert -size 72x40 gradient:'#ff2000-#0030c0' -fill '#20a040' -draw 'rectangle 10,8 40,30' \
  -fill '#f0e0d0' -draw 'circle 55,20 62,26' many.png
convert -size 60x34 pattern:checkerboard -threshold 50% mono.png
convert mono.png -type bilevel BMP3:bits1.bmp
convert pure.png -type palette -compress none BMP3:bits4.bmp
convert many.png -type palette -compress none BMP3:bits8.bmp
convert many.png -type truecolor BMP3:bits24.bmp
convert pure.png -type truecolor -define bmp:subtype=RGB565 BMP:bits16.bmp
convert many.png -alpha set -define bmp:subtype=ARGB8888 BMP:bits32.bmp
convert many.png -type palette -compress RLE BMP3:rle8.bmp
