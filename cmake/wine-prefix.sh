#!/bin/sh
# Makes a Wine prefix for the tests, or brings an old one into line:
#   wine-prefix.sh PREFIX
# Several test programs may start at once (test discovery, ctest -j), so the first one
# makes the prefix under a lock while the others wait.
#
# Wine links the user's Desktop, Documents, Music and the rest inside a new prefix to
# the real home folder, so a program under test that writes to its Desktop (the default
# output folder) would write into $HOME. Every such link is turned into a folder of the
# prefix's own, with a note inside so that no later prefix update takes it for an empty
# folder and links it again; and Wine's menu builder, which writes menu entries and file
# types into the home's .local and .config, is kept from running.
set -eu
prefix=$1
WINEPREFIX=$prefix
WINEDEBUG=-all
# No "install Mono / Gecko" questions while the prefix is made.
WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winemenubuilder.exe=d"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
mkdir -p "$(dirname "$prefix")"
flock "$prefix.lock" sh -c '
    [ -f "$WINEPREFIX/system.reg" ] || { wineboot -i && wineserver -w; } >/dev/null 2>&1
    for folder in "$WINEPREFIX"/drive_c/users/*/*; do
        [ -L "$folder" ] || continue
        rm "$folder"
        mkdir "$folder"
        echo "A folder of this test prefix, not linked to the home folder." >"$folder/.zarn-test-prefix"
    done
'
