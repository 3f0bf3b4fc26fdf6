#!/usr/bin/env bash
# The Windows program under Wine, from a fresh machine:
#   1. installs what is missing, cross-builds Zarn.exe and every test program with
#      MinGW-w64 into build-win/, and checks that Zarn.exe needs no DLL beyond Windows' own;
#   2. runs every Windows test program under Wine (ctest);
#   3. splits and joins with Zarn.exe and compares the segment sets byte for byte with
#      the Linux program's for the same files and settings, names outside Windows-1252
#      included, and joins each program's set with the other;
#   4. checks the file association that a copy without DefSet.txt writes for the current
#      user (and nothing under HKLM) with `wine reg query`;
#   5. checks the exit codes of a second copy and of an output folder that cannot be made.
# Wine runs in a prefix of its own inside build-win/, quietly, on a virtual X display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/packages.sh"
# nsis and zip: the build looks for makensis and zip when it is configured, for the
# installer and the portable zip.
ensure_packages "${ZARN_BUILD_PACKAGES[@]}" googletest g++-mingw-w64-x86-64-posix \
    mingw-w64-x86-64-dev libz-mingw-w64-dev wine wine64 xvfb xauth imagemagick libxtst-dev \
    openbox x11-utils nsis zip

# The notice windows need a display; Xvfb gives one when there is none.
if [ -z "${DISPLAY:-}" ] && [ -z "${ZARN_UNDER_XVFB:-}" ]; then
    export ZARN_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/windows-ci.sh" "$@"
fi

build="$root/build-win"
jobs="$(nproc)"
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
# No questions about Mono or Gecko while the prefix is made, and no menu entries or file
# types written into the home folder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

fail() {
    echo "windows-ci: FAILED: $*" >&2
    exit 1
}
step() { echo "== $*" >&2; }

step "cross build"
cd "$root"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
exe="$build/src/app/Zarn.exe"
[ -f "$exe" ] || fail "Zarn.exe was not built"

step "Zarn.exe needs only the system's DLLs"
system_dlls=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll \
oleaut32.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll ws2_32.dll "
dlls="$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)"
for dll in $dlls; do
    case "$system_dlls" in
        *" $dll "*) ;;
        *) fail "Zarn.exe needs $dll, which Windows does not bring" ;;
    esac
done
echo "DLLs: $(echo $dlls)" >&2

step "Windows test programs under Wine"
# Wine can fail to start a process under heavy parallel load (a test program that ends
# at once with no output); a real failure fails twice in a row.
ctest --preset windows -j "$jobs" --repeat until-pass:2

# The window tests once more at 150 % (LogPixels 144), in a prefix of their own, with
# their screenshots in screenshots-144/: every text must still fit its box.
step "window tests at 144 DPI"
prefix144="$build/wine-prefix-144"
if [ ! -f "$prefix144/system.reg" ]; then
    # The run's own server stays up until it is told to go, and it must have written the
    # registry out before the prefix is copied.
    wineserver -k || true
    wineserver -w
    rm -rf "$prefix144"
    cp -a "$WINEPREFIX" "$prefix144"
fi
# Its user folders its own, not links to the home folder (a prefix of an earlier run
# may still have them).
"$root/cmake/wine-prefix.sh" "$prefix144"
WINEPREFIX="$prefix144" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d 144 /f >/dev/null 2>&1
WINEPREFIX="$prefix144" wineserver -w
mkdir -p "$build/screenshots-144"
run_144() {
    ZARN_SCREENSHOT_DIR="$build/screenshots-144" WINEPREFIX="$prefix144" \
        timeout 300 wine "$build/tests/ui/ui_win32_tests.exe" "$@" >"$build/ui-win32-144.log" 2>&1
}
# As the ctest run above, a window test gets one more try: what failed runs once again,
# alone, and must pass then.
if ! run_144; then
    again="$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/.]*\).*/\1/p' "$build/ui-win32-144.log" |
        sort -u | paste -sd: -)"
    [ -n "$again" ] || { tail -40 "$build/ui-win32-144.log" >&2; fail "the window tests at 144 DPI"; }
    echo "   at 144 DPI these failed once and run again: $again" >&2
    run_144 "--gtest_filter=$again" ||
        { tail -40 "$build/ui-win32-144.log" >&2; fail "the window tests at 144 DPI"; }
fi

# ---------------------------------------------------------------------------------------
# Zarn.exe against the Linux program.

step "Linux program"
cmake --preset native >/dev/null
cmake --build --preset native --target zarn >/dev/null
linux_built="$root/build/src/app/zarn"

work="$build/compare"
rm -rf "$work"
mkdir -p "$work/linux" "$work/windows" "$work/home" "$work/input"
# Each program runs from a folder of its own with the same settings file beside it:
# checksum on, segment headers, whole work buffer, no description.
settings_file() {
    printf 'ZARN1500'
    # wizardAtStart 0, rebuildMethod 0, destinationKind 2, useChecksum 1, useDescription 0,
    # stayOnTop 0, memoryMode 0: little-endian 32-bit numbers; then 22 zero bytes.
    local value
    for value in 0 0 2 1 0 0 0; do printf "\\$(printf '%03o' "$value")\\000\\000\\000"; done
    head -c 22 /dev/zero
}
cp "$linux_built" "$work/linux/zarn"
# Its core library goes with it, into the private library folder where the program looks
# for it from its own folder (../lib/<multiarch>/zarn/).
core_library="$(cd "$(dirname "$linux_built")/.." && find lib -name libzarn-core.so | head -n 1)"
[ -n "$core_library" ] || fail "the native build made no libzarn-core.so"
mkdir -p "$work/$(dirname "$core_library")"
cp "$(dirname "$linux_built")/../$core_library" "$work/$core_library"
cp "$exe" "$work/windows/Zarn.exe"
settings_file >"$work/linux/dZarn.dat"
settings_file >"$work/windows/dZarn.dat"

linux_zarn() {
    # The Linux program registers itself with the desktop at every start: here, in a
    # home of the test's own.
    env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
        XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/home/run" \
        "$work/linux/zarn" "$@"
}
mkdir -p "$work/home/run" && chmod 700 "$work/home/run"

# Wine reads its arguments in the locale's encoding: UTF-8, like the names.
wine_zarn() { LC_ALL=C.UTF-8 wine "$work/windows/Zarn.exe" "$@"; }
windows_path() { LC_ALL=C.UTF-8 winepath -w "$1" 2>/dev/null; }

drive_c="$WINEPREFIX/drive_c"

# A source file with known times: a last write with digits down to 100 ns, and a last
# access a day ahead, so that reading the file (the checksum) leaves it as it is. It is
# read-only, so that the attribute travels too.
make_source() {
    local path=$1 size=$2
    head -c "$size" /dev/urandom >"$path"
    touch -m -d '2021-03-04 05:06:07.1234567' "$path"
    touch -a -d "$(date -d '+1 day' '+%Y-%m-%d %H:%M:%S').7654321" "$path"
    chmod a-w "$path"
}

filetime_at() { od -An -t u8 -j "$2" -N 8 "$1" | tr -d ' '; }
describe_filetime() {
    local ticks=$1
    echo "$(date -u -d "@$((ticks / 10000000 - 11644473600))" '+%Y-%m-%d %H:%M:%S').$(printf '%07d' $((ticks % 10000000))) UTC"
}

# The two sets must be equal byte for byte. The one field allowed to differ is the
# creation time in segment 1's header (bytes 626 to 633): Linux reports a file's birth
# time, Wine reports its last-write time in that place.
compare_sets() {
    local linux_set=$1 windows_set=$2
    diff <(cd "$linux_set" && LC_ALL=C ls -1) <(cd "$windows_set" && LC_ALL=C ls -1) ||
        fail "the two programs named the segments differently"
    local name outside
    while IFS= read -r name; do
        outside="$(cmp -l "$linux_set/$name" "$windows_set/$name" |
            awk '$1 < 627 || $1 > 634' | head -5 || true)"
        [ -z "$outside" ] || fail "$name differs beyond the creation time: $outside"
        if [ "$(stat -c %s "$linux_set/$name")" != "$(stat -c %s "$windows_set/$name")" ]; then
            fail "$name has different lengths"
        fi
    done < <(cd "$linux_set" && LC_ALL=C ls -1)
    local first
    first="$(cd "$linux_set" && LC_ALL=C ls -1 | head -1)"
    local linux_created windows_created
    linux_created="$(filetime_at "$linux_set/$first" 626)"
    windows_created="$(filetime_at "$windows_set/$first" 626)"
    if [ "$linux_created" = "$windows_created" ]; then
        echo "   identical, creation time included" >&2
    else
        echo "   identical but for the creation time in the header of $first:" >&2
        echo "     Linux (birth time):        $(describe_filetime "$linux_created")" >&2
        echo "     Wine (last write time):    $(describe_filetime "$windows_created")" >&2
    fi
}

# Bytes, last-write and last-access times, and the read-only attribute as the source had.
check_rebuilt() {
    local source=$1 rebuilt=$2 who=$3
    [ -f "$rebuilt" ] || fail "$who: no rebuilt file $rebuilt"
    cmp "$source" "$rebuilt" >/dev/null || fail "$who: the rebuilt file's bytes differ"
    [ "$(stat -c '%.9Y' "$source")" = "$(stat -c '%.9Y' "$rebuilt")" ] ||
        fail "$who: last write $(stat -c '%.9Y' "$rebuilt"), source $(stat -c '%.9Y' "$source")"
    [ "$(stat -c '%.9X' "$source")" = "$(stat -c '%.9X' "$rebuilt")" ] ||
        fail "$who: last access $(stat -c '%.9X' "$rebuilt"), source $(stat -c '%.9X' "$source")"
    [ "$(stat -c '%a' "$rebuilt")" = "444" ] ||
        fail "$who: the rebuilt file is not read-only (mode $(stat -c '%a' "$rebuilt"))"
}

# One source file: split by both programs with 900 KB segments, the sets compared, then
# every set joined by Zarn.exe and the Windows set by the Linux program.
round_trip() {
    local name=$1 size=$2
    local stem="${name%.*}"
    local source="$work/input/$name"
    make_source "$source" "$size"
    local source_w
    source_w="$(windows_path "$source")"
    echo "-- $name ($size bytes)" >&2

    rm -rf "$drive_c/out" "$drive_c/joined" "$work/linux-out" "$work/linux-joined"
    mkdir -p "$drive_c/out" "$work/linux-out"
    wine_zarn '/o=C:\out' "/i=$source_w" /s=900 /q || fail "Zarn.exe split $name: exit $?"
    linux_zarn "/o=$work/linux-out" "/i=$source" /s=900 /q || fail "zarn split $name: exit $?"

    local windows_set="$drive_c/out/$stem" linux_set="$work/linux-out/$stem"
    local expected=$(((size + 921599) / 921600))
    [ "$(ls -1 "$windows_set" | wc -l)" = "$expected" ] ||
        fail "Zarn.exe made $(ls -1 "$windows_set" | wc -l) segments of $name, not $expected"
    compare_sets "$linux_set" "$windows_set"

    # Zarn.exe joins its own set, from any of its segments.
    local last
    last="$(cd "$windows_set" && LC_ALL=C ls -1 | tail -1)"
    wine_zarn "/i=C:\\out\\$stem\\$last" '/o=C:\joined' /q || fail "Zarn.exe join $name: exit $?"
    check_rebuilt "$source" "$drive_c/joined/$name" "Zarn.exe joining its own set of $name"

    # Zarn.exe joins the Linux set; the Linux program joins the Windows set.
    chmod -R u+w "$drive_c/joined" && rm -rf "$drive_c/joined"
    wine_zarn "/i=$(windows_path "$linux_set")\\$last" '/o=C:\joined' /q ||
        fail "Zarn.exe join of the Linux set of $name: exit $?"
    check_rebuilt "$source" "$drive_c/joined/$name" "Zarn.exe joining the Linux set of $name"
    linux_zarn "/i=$windows_set/$last" "/o=$work/linux-joined" /q ||
        fail "zarn join of the Windows set of $name: exit $?"
    check_rebuilt "$source" "$work/linux-joined/$name" "zarn joining the Windows set of $name"
    chmod -R u+w "$drive_c/joined" "$work/linux-joined"
}

step "split and join: Zarn.exe against zarn"
round_trip file.bin 2500000
# Greek and Japanese: letters outside Windows-1252, and a prefix cut inside a character.
round_trip 'Αρχείο δοκιμής.bin' 1900000
round_trip '試験ファイル.dat' 1000000

step "/o=- into a host pipe whose reader goes away"
# Wine hands Zarn.exe the shell's pipe; once head has its bytes and is gone, the next
# write fails, and the program must say so rather than end as though all went out. (The
# exit code Wine gives the shell keeps 8 bits only; the Windows test programs check it.)
rm -rf "$drive_c/pipe" && mkdir -p "$drive_c/pipe"
rm -f "$work/input/piped.bin"
make_source "$work/input/piped.bin" 3000000
wine_zarn '/o=C:\pipe' "/i=$(windows_path "$work/input/piped.bin")" /s=1024 /q ||
    fail "Zarn.exe split piped.bin: exit $?"
got="$({ wine_zarn '/i=C:\pipe\piped\pipe0001.zrn' /o=- /q 2>"$work/pipe-error.txt" || true; } |
    head -c 1000 | wc -c)"
[ "$got" = 1000 ] || fail "head got $got bytes from /o=-"
grep -qx 'zarn: File Write Error. The disk might be full.' "$work/pipe-error.txt" ||
    fail "no write error after the reader went away: $(cat "$work/pipe-error.txt")"
grep -q '^zarn: standard output: .' "$work/pipe-error.txt" ||
    fail "the write error gives no reason: $(cat "$work/pipe-error.txt")"
echo "   $(tr '\n' ' ' <"$work/pipe-error.txt")" >&2

# ---------------------------------------------------------------------------------------
step "registry values of the file association"
registry_text() {
    # The data of one text value: the value's line, after its type.
    wine reg query "$1" "${@:2}" 2>/dev/null | tr -d '\r' |
        sed -n 's/^    .*    REG_SZ    //p' | head -1
}
program_w="$(windows_path "$work/windows")\\Zarn.exe"
command="\"$program_w\" \"%1\""
icon="$program_w,2"
check_value() {
    local expected=$1 got
    shift
    got="$(registry_text "$@")"
    [ "$got" = "$expected" ] || fail "registry $1: '$got', expected '$expected'"
    echo "   $1: $got" >&2
}
# A copy without DefSet.txt registers itself for the current user alone, even as an
# administrator (as Wine runs every program): the Part's rows for the classes root under
# HKCU\Software\Classes, the user's choice, and what the shell needs besides.
classes='HKCU\Software\Classes'
check_value UnZarn "$classes\Applications\Zarn.exe\shell" /ve
check_value "$command" "$classes\Applications\Zarn.exe\shell\UnZarn\Command" /ve
check_value Zarn "$classes\.zrn" /ve
check_value "$command" "$classes\Zarn\shell\UnZarn\Command" /ve
check_value Zarn.exe 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.zrn' \
    /v Application
check_value "$icon" "$classes\Zarn\DefaultIcon" /ve
check_value "$icon" "$classes\Applications\Zarn.exe\DefaultIcon" /ve
check_value 'Zarn segment' "$classes\Zarn" /ve
check_value UnZarn "$classes\Zarn\shell" /ve
check_value "$command" "$classes\Zarn\shell\open\command" /ve
for key in 'HKLM\Software\Applications\Zarn.exe' 'HKLM\Software\Classes\Zarn' \
    'HKLM\Software\Classes\.zrn' 'HKLM\Software\Classes\Applications\Zarn.exe'; do
    if wine reg query "$key" >/dev/null 2>&1; then fail "a portable copy wrote $key"; fi
done
echo "   nothing under HKLM" >&2

# ---------------------------------------------------------------------------------------
step "exit codes"
# The full 32-bit exit code, as Windows programs see it (Wine hands Linux only 8 bits).
windows_exit_code() {
    # cmd itself ends with the program's code, which is no failure here.
    { LC_ALL=C.UTF-8 wine cmd /c "$1 & echo zarn-exit=%ERRORLEVEL%" 2>/dev/null || true; } |
        tr -d '\r' | sed -n 's/^zarn-exit=//p'
}
source_w="$(windows_path "$work/input/file.bin")"
# cmd takes the line as it stands: the paths here hold no blanks, so they need no quotes.
code="$(windows_exit_code "$program_w /o=C:\\missing\\deeper /i=$source_w /q")"
[ "$code" = 3 ] || fail "an output folder that cannot be made gave exit code '$code', not 3"
echo "   output folder that cannot be made: $code" >&2

# A first copy splits without /q: its closing notice keeps it running for 10 seconds.
rm -rf "$drive_c/first" "$drive_c/second"
mkdir -p "$drive_c/first"
wine_zarn '/o=C:\first' "/i=$source_w" &
first=$!
for _ in $(seq 1 300); do
    [ -f "$drive_c/first/file/file0003.zrn" ] && break
    sleep 0.1
done
[ -f "$drive_c/first/file/file0003.zrn" ] || fail "the first copy did not split"
code="$(windows_exit_code "$program_w /o=C:\\second /i=$source_w /q")"
kill -0 "$first" 2>/dev/null || fail "the first copy had ended before the second started"
[ "$code" = 4194304 ] || fail "a second copy gave exit code '$code', not 4194304"
[ ! -e "$drive_c/second" ] || fail "the second copy wrote something"
echo "   second copy: $code" >&2
wait "$first" || fail "the first copy ended with exit code $?"
echo "   first copy, after its notice closed itself: 0" >&2

# ---------------------------------------------------------------------------------------
step "a start without an input opens the main window"
# The program waits for its user instead of ending; the screenshot shows what opened.
mkdir -p "$build/screenshots"
wine_zarn &
window_copy=$!
sleep 8
kill -0 "$window_copy" 2>/dev/null || fail "Zarn.exe without an input ended instead of opening its window"
import -window root "$build/screenshots/zarn-started-without-input.png" 2>/dev/null || true
kill "$window_copy" 2>/dev/null || true
wineserver -k 2>/dev/null || true
wait "$window_copy" 2>/dev/null || true
echo "   main window open; screenshot in $build/screenshots/zarn-started-without-input.png" >&2

wineserver -k 2>/dev/null || true
step "Windows program: all checks passed"
