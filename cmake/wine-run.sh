#!/bin/sh
# Runs a Windows program under Wine in the given prefix, quietly:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENT...]
# The prefix is made on first use, with folders of its own (wine-prefix.sh).
set -eu
prefix=$1
shift
"$(dirname "$0")/wine-prefix.sh" "$prefix"
WINEPREFIX=$prefix
WINEDEBUG=-all
WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winemenubuilder.exe=d"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
exec wine "$@"
