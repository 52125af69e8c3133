#!/bin/sh
# Draws the program's pictures with ImageMagick 6 (convert) and the DejaVu fonts, and renders the
# icon's other sizes with rsvg-convert (Debian's librsvg2-bin). The files it writes are committed,
# so building needs neither; run it again only after changing a picture here.
#   korvela.png     the program's icon: 32 x 32, 16 colours
#   icons/korvela-SIZE.png  the icon at the other sizes of the desktop's icon theme:
#                   16 from icons/korvela-16.svg; 22, 24 and 48 from icons/korvela-22.svg (24 and
#                   48 are its 22 and 44 px renderings with a transparent margin); the small
#                   grids keep every edge on a whole pixel. 64, 128 and 256 from korvela.svg,
#                   the same design as korvela.png drawn on its 32 x 32 grid
#   korvela.ico     the Windows program file's icon, in the sizes that the file manager, title
#                   bars and taskbar of Windows ask for at each scale: korvela.png with the 16,
#                   24, 48, 64 and 256 px sizes above, and 20 (icons/korvela-16.svg with a
#                   transparent margin) and 40 (korvela.svg)
#   background.bmp  the main window's background picture: 16 x 16, 24 bits per pixel
#   banner.bmp      the about window's title: 332 x 99, 24 bits per pixel, uncompressed
set -eu
cd "$(dirname "$0")"

fonts=/usr/share/fonts/truetype/dejavu
green='#C0FFC0'

# The icon: a playlist sheet with three lines and a note beside them.
convert -size 32x32 xc:none \
    -fill '#FFFFFF' -stroke '#102080' -strokewidth 1 -draw 'roundrectangle 4,1 25,30 3,3' \
    -stroke '#2040C0' -strokewidth 2 \
    -draw 'line 8,8 21,8' -draw 'line 8,13 21,13' -draw 'line 8,18 15,18' \
    -stroke none -fill '#C02020' \
    -draw 'ellipse 19,25 4,3 0,360' -draw 'rectangle 22,12 23,25' \
    -draw 'polygon 23,12 29,16 29,19 23,15' \
    -colors 16 -define png:bit-depth=4 -define png:exclude-chunk=date,time,tIME PNG8:korvela.png

# The icon's other sizes.
rsvg-convert icons/korvela-16.svg -o icons/korvela-16.png
rsvg-convert icons/korvela-22.svg -o icons/korvela-22.png
convert icons/korvela-22.png -bordercolor none -border 1 \
    -define png:exclude-chunk=date,time,tIME PNG32:icons/korvela-24.png
rsvg-convert -w 44 -h 44 icons/korvela-22.svg | convert - -bordercolor none -border 2 \
    -define png:exclude-chunk=date,time,tIME PNG32:icons/korvela-48.png
for size in 64 128 256; do
    rsvg-convert -w $size -h $size korvela.svg -o icons/korvela-$size.png
done

# The Windows program file's icon, built from the pictures above and two sizes of its own.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rsvg-convert icons/korvela-16.svg | convert - -bordercolor none -border 2 PNG32:"$scratch/20.png"
rsvg-convert -w 40 -h 40 korvela.svg -o "$scratch/40.png"
convert icons/korvela-16.png "$scratch/20.png" icons/korvela-24.png korvela.png "$scratch/40.png" \
    icons/korvela-48.png icons/korvela-64.png icons/korvela-256.png korvela.ico

# The background: a small tile of light blue with a darker diagonal.
convert -size 16x16 xc:'#D8E4F4' \
    -stroke '#A8BCDC' -strokewidth 2 -draw 'line 0,15 15,0' \
    -type TrueColor -define bmp:format=bmp3 -compress None BMP3:background.bmp

# The banner: the name in blue lettering with a darker shadow on light green. Its top rows stay
# plain ground, since the animated frame of the about window lies over them.
convert -size 332x99 xc:"$green" \
    -font "$fonts/DejaVuSerif-BoldItalic.ttf" -pointsize 58 -gravity center \
    -fill '#000070' -annotate +3+5 'Korvela' \
    -fill '#1840E0' -annotate +0+2 'Korvela' \
    -stroke '#1840E0' -strokewidth 2 -gravity northwest \
    -draw 'line 40,84 292,84' \
    -type TrueColor -define bmp:format=bmp3 -compress None BMP3:banner.bmp
