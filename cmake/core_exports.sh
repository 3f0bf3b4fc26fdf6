#!/usr/bin/env bash
# Writes the version script of libzarn-core.so: the symbols that the program and the
# window module take from the core library are exported, and every other symbol of it
# stays inside, as a static link would leave it.
#
#   core_exports.sh NM OUTPUT CORE_OBJECT... -- USER_OBJECT...
set -euo pipefail
nm="$1"
output="$2"
shift 2
core=()
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    core+=("$1")
    shift
done
[ "$#" -gt 0 ] && shift
users=("$@")
if [ "${#core[@]}" -eq 0 ] || [ "${#users[@]}" -eq 0 ]; then
    echo "core_exports.sh: no core objects or no users given" >&2
    exit 1
fi

# nm's portable format: one "name type ..." line a symbol, and a "file:" line a file.
defined="$output.defined"
used="$output.used"
trap 'rm -f "$defined" "$used"' EXIT
LC_ALL=C "$nm" --defined-only --extern-only --format=posix "${core[@]}" |
    awk 'NF >= 2 && length($2) == 1 { print $1 }' | LC_ALL=C sort -u >"$defined"
LC_ALL=C "$nm" --undefined-only --format=posix "${users[@]}" |
    awk 'NF >= 2 && length($2) == 1 { print $1 }' | LC_ALL=C sort -u >"$used"

{
    echo "/* Made by cmake/core_exports.sh: what the program and the window module use. */"
    echo "{"
    echo "  global:"
    LC_ALL=C comm -12 "$defined" "$used" | sed 's/^/    /; s/$/;/'
    echo "  local:"
    echo "    *;"
    echo "};"
} >"$output.new"
mv "$output.new" "$output"
