#!/bin/sh
# Makes the icon files of the Windows program from their drawings:
#   program.svg -> program.ico (icon 500), busy.svg -> busy.ico (501),
#   segment.svg -> segment.ico (502).
# Needs ImageMagick (Debian package imagemagick). Run it after changing a drawing and
# commit the .ico files with it; the build uses the committed files.
set -eu
cd "$(dirname "$0")"
for name in program busy segment; do
    # Drawn at 256 pixels and scaled down for every size Windows asks for; no time
    # stamps inside, so the same drawing always gives the same file.
    convert -background none -density 96 "$name.svg" \
        -depth 8 -define icon:auto-resize=256,128,64,48,32,24,16 \
        -define png:exclude-chunks=date,time +set date:create +set date:modify \
        "$name.ico"
done
