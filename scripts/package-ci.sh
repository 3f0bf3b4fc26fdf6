#!/usr/bin/env bash
# The packages a user installs, made from the builds that scripts/test has made, and
# tried as a user would try them:
#   package-ci.sh linux    the .debs zarn and zarn-gtk from build/: their contents and
#                          dependencies, lintian, the manual page, then (as root) zarn
#                          installed alone and used, zarn-gtk added and its windows and
#                          file type tried, and both purged, which must leave nothing;
#   package-ci.sh windows  the installer and the portable zip from build-win/: the
#                          installer run silently under Wine, the installed Zarn.exe
#                          used, the registry values and the Start-menu shortcut checked,
#                          the uninstaller run; the zip unpacked and run.
# Every package lands in its build folder; their sizes are printed at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/packages.sh"

fail() {
    echo "package-ci: FAILED: $*" >&2
    exit 1
}
step() { echo "== $*" >&2; }
size_of() { echo "$(stat -c %s "$1") bytes ($(du -h --apparent-size "$1" | cut -f1)), $1"; }

# A random source file, split into 100 KB segments and joined again by the given
# program, which must give back the same bytes. Runs in a home of its own.
split_and_join() {
    local work=$1
    shift
    mkdir -p "$work/input" "$work/out" "$work/joined"
    head -c 350000 /dev/urandom >"$work/input/sample.bin"
    "$@" "/o=$work/out" "/i=$work/input/sample.bin" /s=100 /q || fail "split: exit $?"
    [ "$(ls -1 "$work/out/sample" | wc -l)" = 4 ] || fail "the split made $(ls -1 "$work/out/sample")"
    local last
    last="$(ls -1 "$work/out/sample" | tail -1)"
    "$@" "/i=$work/out/sample/$last" "/o=$work/joined" /q || fail "join: exit $?"
    cmp "$work/input/sample.bin" "$work/joined/sample.bin" || fail "the joined file differs"
}

# dpkg waits for nobody: when apt or another dpkg holds its lock, try again a little later.
dpkg_when_free() {
    local attempt output
    for attempt in $(seq 1 60); do
        if output="$(dpkg "$@" 2>&1)"; then
            echo "$output" | sed 's/^/   /' >&2
            return 0
        fi
        case "$output" in
            *"lock"*) sleep 5 ;;
            *) echo "$output" >&2; return 1 ;;
        esac
    done
    echo "$output" >&2
    return 1
}

# The installed packages' own files, listed by dpkg while they are installed.
listed_files=""
remember_files() {
    local package
    for package in "$@"; do listed_files+="$(dpkg -L "$package")"$'\n'; done
}

# Every library that the given packages need, followed through their dependencies:
# what apt would bring to a machine that has none of them.
dependency_closure() {
    apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances "$@" 2>/dev/null | sed -n 's/^ *|\{0,1\}\(Pre\)\{0,1\}Depends: //p; /^[a-z0-9]/p' |
        tr -d '<>' | sort -u
}

linux_packages() {
    local build="$root/build"
    [ -x "$build/src/app/zarn" ] || fail "no native build in $build: run scripts/test"
    ensure_packages lintian desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl \
        man-db groff-base dpkg-dev librsvg2-bin

    step "the Linux packages"
    # The icons' pixel sizes need rsvg-convert, which may have come after the build was
    # configured.
    cmake "$build" >/dev/null
    cmake --build "$build" >/dev/null
    rm -f "$build"/zarn_*.deb "$build"/zarn-gtk_*.deb
    (cd "$build" && cpack -G DEB >/dev/null) || fail "cpack -G DEB"
    local deb gtk_deb
    deb="$(ls "$build"/zarn_*.deb)"
    gtk_deb="$(ls "$build"/zarn-gtk_*.deb)"
    local version
    version="$(dpkg-deb -f "$deb" Version)"
    case "$version" in *-[0-9]*) ;; *) fail "the version $version has no Debian revision" ;; esac
    [ "$(dpkg-deb -f "$gtk_deb" Version)" = "$version" ] || fail "the two packages' versions differ"
    local package
    for package in "$deb" "$gtk_deb"; do
        echo "   $(dpkg-deb -f "$package" Package Version Depends Recommends | tr '\n' ' ')" >&2
        [ -z "$(dpkg-deb -f "$package" Homepage)" ] || fail "$package names a home page"
    done
    # The program's package holds nothing graphical; the windows' package holds the
    # module and the desktop's files, and needs the very program it was built with.
    local contents gtk_contents
    contents="$(dpkg-deb -c "$deb")"
    gtk_contents="$(dpkg-deb -c "$gtk_deb")"
    grep -q ' \./usr/bin/zarn$' <<<"$contents" || fail "no program in $deb"
    grep -q -e 'zarn-gtk\.so' -e '/applications/' -e '/icons/' -e '/mime/' <<<"$contents" &&
        fail "the program's package holds graphical files: $(grep -e gtk -e /applications/ -e /icons/ -e /mime/ <<<"$contents")"
    local file
    for file in ./usr/lib/x86_64-linux-gnu/zarn/zarn-gtk.so ./usr/share/applications/zarn.desktop \
        ./usr/share/mime/packages/zarn.xml ./usr/share/icons/hicolor/scalable/apps/zarn.svg; do
        grep -q " $file\$" <<<"$gtk_contents" || fail "no $file in $gtk_deb"
    done
    dpkg-deb -f "$deb" Recommends | grep -qx 'zarn-gtk' || fail "zarn does not recommend zarn-gtk"
    dpkg-deb -f "$gtk_deb" Depends | grep -q "zarn (= $version)" ||
        fail "zarn-gtk does not need zarn $version"
    dpkg-deb -f "$gtk_deb" Depends | grep -q 'libgtk-4-1' || fail "zarn-gtk does not depend on GTK 4"
    # A server's install (--no-install-recommends) brings the program's dependencies and
    # theirs: no toolkit among them.
    local closure toolkit
    closure="$(dependency_closure $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*//; s/ //g'))"
    toolkit="$(grep -E '^(libgtk|libgdk|libglib|libpango|libcairo|libx11|libwayland)' <<<"$closure" || true)"
    [ -z "$toolkit" ] || fail "zarn brings $(echo $toolkit)"
    echo "   zarn alone brings $(wc -l <<<"$closure") packages, no toolkit among them" >&2

    step "lintian -I --pedantic"
    # Errors, warnings and pedantic remarks fail; remarks at the info level are printed.
    local report
    report="$(lintian -I --pedantic "$deb" "$gtk_deb" 2>&1 | grep -v 'running with root privileges' || true)"
    [ -z "$report" ] || echo "$report" | sed 's/^/   /' >&2
    if echo "$report" | grep -q '^[EWP]: '; then fail "lintian found errors, warnings or remarks"; fi

    step "desktop entry and manual page"
    desktop-file-validate "$root/packaging/linux/zarn.desktop" || fail "desktop-file-validate"
    local warnings
    warnings="$(groff -ww -z -man "$build/packaging/doc/zarn.1" 2>&1)"
    [ -z "$warnings" ] || fail "groff warns about zarn.1: $warnings"

    [ "$(id -u)" -eq 0 ] || {
        echo "   not root: the .debs are not installed here (CI installs them as root)" >&2
        return 0
    }
    # One run at a time on this machine installs and removes the system's zarn.
    exec 9>/tmp/zarn-package-ci.lock
    flock 9

    for package in zarn-gtk zarn; do
        if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q " installed$"; then
            dpkg_when_free --purge "$package" || fail "removing an earlier $package"
        fi
    done

    local work
    work="$(mktemp -d)"
    local home="$work/home"
    # A new account's home, without ~/.config: the installed copy makes it.
    mkdir -p "$home/run" && chmod 700 "$home/run"
    installed_zarn() {
        env -u XDG_DATA_DIRS -u XDG_CONFIG_DIRS HOME="$home" XDG_CONFIG_HOME="$home/.config" \
            XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run" "$@"
    }

    step "dpkg -i zarn: the program alone, as on a server"
    dpkg_when_free -i "$deb" || fail "dpkg -i zarn"
    remember_files zarn
    [ "$(command -v zarn)" = /usr/bin/zarn ] || echo "   note: zarn on PATH is $(command -v zarn)" >&2
    local shown
    shown="$(installed_zarn /usr/bin/zarn --version)" || fail "zarn --version"
    echo "   zarn --version: $shown" >&2
    case "$version" in "${shown#zarn }"-*) ;; *) fail "zarn --version says $shown, the package $version" ;; esac
    split_and_join "$work" installed_zarn /usr/bin/zarn
    echo "   split into 4 segments and joined back" >&2
    # Without its windows' package, a start with a display says the module is not there.
    local windowless
    windowless="$(installed_zarn env -u WAYLAND_DISPLAY DISPLAY=:9999 /usr/bin/zarn 2>&1 >/dev/null || true)"
    echo "$windowless" | grep -q 'no window opened: the window module .*zarn-gtk.so cannot be loaded' ||
        fail "zarn without zarn-gtk: $windowless"
    echo "   no windows without zarn-gtk, and zarn says why" >&2

    local page
    page="$(MANWIDTH=80 man --warnings zarn 2>"$work/man-warnings")" || fail "man zarn"
    [ ! -s "$work/man-warnings" ] || fail "man zarn warns: $(cat "$work/man-warnings")"
    local section
    for section in '^EXIT STATUS' '^REPORTING BUGS' '^SEE ALSO' 'par2(1)' 'zarn /v=FILE'; do
        echo "$page" | grep -q -e "$section" || fail "man zarn shows no $section"
    done
    echo "   man zarn: $(echo "$page" | wc -l) lines" >&2

    step "dpkg -i zarn-gtk: the windows"
    dpkg_when_free -i "$gtk_deb" || fail "dpkg -i zarn-gtk"
    remember_files zarn-gtk
    # With a display named, the installed copy loads its windows from its library folder; a
    # display that does not exist then stops GTK itself.
    windowless="$(installed_zarn env -u WAYLAND_DISPLAY DISPLAY=:9999 /usr/bin/zarn 2>&1 >/dev/null || true)"
    echo "$windowless" | grep -q 'no window opened: GTK could not open the display' ||
        fail "the installed copy did not load its windows: $windowless"
    echo "   the windows load from /usr/lib/x86_64-linux-gnu/zarn" >&2
    # The installed copy keeps its settings per user and writes no desktop files.
    [ -d "$home/.config/Orvane/Zarn" ] || fail "the installed copy made no per-user folder"
    [ ! -e "$home/.local" ] || fail "the installed copy wrote $(find "$home/.local")"

    # The Help button's guide, found through the share folder.
    [ -f "$(readlink -e /usr/share/zarn/ReadMe.htm)" ] || fail "no guide in /usr/share/zarn"

    local type default
    type="$(installed_zarn xdg-mime query filetype "$work/out/sample/samp0001.zrn")"
    [ "$type" = application/x-zarn-segment ] || fail "xdg-mime says $type for a segment"
    # Segment 1 is known by its content too: renamed, or without any extension.
    cp "$work/out/sample/samp0001.zrn" "$work/renamed.bin"
    cp "$work/out/sample/samp0001.zrn" "$work/no-extension"
    for file in renamed.bin no-extension; do
        type="$(installed_zarn xdg-mime query filetype "$work/$file")"
        [ "$type" = application/x-zarn-segment ] || fail "xdg-mime says $type for segment 1 as $file"
    done
    # A settings file (58 bytes) starts with the same magic but is no segment.
    { printf 'ZARN1500' && head -c 50 /dev/zero; } >"$work/dZarn.dat"
    type="$(installed_zarn xdg-mime query filetype "$work/dZarn.dat")"
    [ "$type" != application/x-zarn-segment ] || fail "xdg-mime takes a settings file for a segment"
    default="$(installed_zarn xdg-mime query default application/x-zarn-segment)"
    [ "$default" = zarn.desktop ] || fail "xdg-mime's default for segments is '$default'"
    echo "   xdg-mime: segments, a renamed segment 1 among them, opened by $default" >&2
    grep -q 'application/x-zarn-segment=.*zarn.desktop' /usr/share/applications/mimeinfo.cache ||
        fail "the desktop database does not know zarn.desktop"

    step "dpkg --purge zarn-gtk zarn"
    dpkg_when_free --purge zarn-gtk zarn || fail "dpkg --purge"
    for package in zarn zarn-gtk; do
        if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qE "config-files| installed$"; then
            fail "dpkg still knows $package: $(dpkg-query -W -f='${Status}' "$package")"
        fi
    done
    local path left=()
    while IFS= read -r path; do
        # Folders that other packages share stay; the packages' own files must go.
        [ -z "$path" ] || [ -d "$path" ] && continue
        [ -e "$path" ] || [ -L "$path" ] && left+=("$path")
    done <<<"$listed_files"
    [ ${#left[@]} -eq 0 ] || fail "dpkg --purge left ${left[*]}"
    for path in /usr/share/zarn /usr/share/doc/zarn /usr/share/doc/zarn-gtk \
        /usr/lib/x86_64-linux-gnu/zarn /usr/share/mime/application/x-zarn-segment.xml; do
        [ ! -e "$path" ] || fail "dpkg --purge left $path"
    done
    if grep -q 'zarn.desktop' /usr/share/applications/mimeinfo.cache 2>/dev/null; then
        fail "the desktop database still names zarn.desktop"
    fi
    echo "   nothing left of zarn or zarn-gtk" >&2
    rm -rf "$work"
    flock -u 9

    {
        size_of "$deb"
        size_of "$gtk_deb"
    } >"$build/package-sizes.txt"
}

# The text data of one registry value, or nothing when it is not there.
registry_text() {
    { wine reg query "$1" "${@:2}" 2>/dev/null || true; } | tr -d '\r' |
        sed -n 's/^    .*    REG_[A-Z_]*    //p' | head -1
}
registry_has_key() { wine reg query "$1" >/dev/null 2>&1; }
check_value() {
    local expected=$1 got
    shift
    got="$(registry_text "$@")"
    [ "$got" = "$expected" ] || fail "registry $1: '$got', expected '$expected'"
}

# The eight values of the file association and the shell's three, naming the program in
# the Windows folder given, under the classes of the install's root (HKLM or HKCU).
check_association() {
    local folder=$1 classes=$2 machine=$3
    local command="\"$folder\\Zarn.exe\" \"%1\"" icon="$folder\\Zarn.exe,2"
    check_value UnZarn "$classes\\Applications\\Zarn.exe\\shell" /ve
    if [ "$machine" = yes ]; then
        check_value "$command" 'HKLM\Software\Applications\Zarn.exe\shell\UnZarn\Command' /ve
    fi
    check_value "$command" "$classes\\Applications\\Zarn.exe\\shell\\UnZarn\\Command" /ve
    check_value Zarn "$classes\\.zrn" /ve
    check_value "$command" "$classes\\Zarn\\shell\\UnZarn\\Command" /ve
    check_value Zarn.exe 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.zrn' \
        /v Application
    check_value "$icon" "$classes\\Zarn\\DefaultIcon" /ve
    check_value "$icon" "$classes\\Applications\\Zarn.exe\\DefaultIcon" /ve
    # What the shell needs besides: the class's name, its default verb, a plain "open".
    check_value 'Zarn segment' "$classes\\Zarn" /ve
    check_value UnZarn "$classes\\Zarn\\shell" /ve
    check_value "$command" "$classes\\Zarn\\shell\\open\\command" /ve
    # What the shell reads. Windows merges the user's classes into this view as well;
    # Wine shows only the machine's.
    if [ "$machine" = yes ]; then
        check_value Zarn 'HKCR\.zrn' /ve
        check_value "$command" 'HKCR\Zarn\shell\UnZarn\Command' /ve
    fi
}

# Exports one hive of the registry as UTF-8 text into the given file. An export that
# fails or comes out short would make every key of the hive look new (or gone) in the
# comparison, so a whole one is asked for: regedit ended well, the text converts, and it
# holds the hive's own key. A few tries, since regedit sometimes fails while a
# wineserver is starting; then the run stops, saying so.
export_hive() {
    local hive=$1 out=$2 attempt errors
    for attempt in 1 2 3 4; do
        rm -f "$out" "$out.utf16"
        if errors="$(wine regedit /E "$out.utf16" "$hive" 2>&1 >/dev/null)" &&
            wineserver -w &&
            iconv -f UTF-16LE -t UTF-8 "$out.utf16" 2>/dev/null | tr -d '\r\357\273\277' >"$out" &&
            grep -q -i -x -F "[$hive]" "$out"; then
            return 0
        fi
        echo "   regedit could not export $hive (try $attempt); trying again" >&2
        wineserver -w
        sleep 2
    done
    fail "regedit could not export $hive: ${errors:-no message}"
}

# The registry and the files of the prefix as they stand, to compare before an install
# and after its uninstall: every key and value of the machine's and the user's software,
# and every file and folder of drive C:, but for the places that Wine itself keeps
# changing as programs run (temporary files, the shell's caches of recent programs and
# window places, its font cache).
prefix_snapshot() {
    local out=$1 hive
    wineserver -w
    : >"$out"
    for hive in 'HKEY_LOCAL_MACHINE\Software' 'HKEY_CURRENT_USER\Software'; do
        export_hive "$hive" "$out.reg"
        grep -v -i -e 'MUICache' -e '\\Wine\\Fonts' -e 'ShellNoRoam' -e 'RecentDocs' \
            -e '^"[A-Za-z]*Time"' -e 'UserAssist' "$out.reg" >>"$out" || true
    done
    rm -f "$out.reg" "$out.reg.utf16"
    (cd "$drive_c" && find . -path './users/*/Temp' -prune -o -path './windows' -prune -o \
        -print | LC_ALL=C sort) | sed 's/^/file /' >>"$out"
}

# Waits until a Zarn.exe runs under Wine with the given argument; true when one does.
zarn_runs_with() {
    local argument=$1 attempt
    for attempt in $(seq 1 60); do
        ps -eo args | grep -F -i -q -e "Zarn.exe $argument" && return 0
        sleep 0.25
    done
    return 1
}

# The sections of a Windows program that hold debug information.
debug_sections() {
    x86_64-w64-mingw32-objdump -h "$1" | awk '$2 ~ /^\.debug/ {print $2}'
}

# Installs silently in the given mode, uses the installed program, checks what the
# installer made, uninstalls silently and checks that it is gone.
try_installer() {
    local mode=$1 installer=$2 build=$3
    local root_key classes folder_w start_menu
    prefix_snapshot "$build/package-check-before"
    wine "$installer" /S "/$mode" || fail "the installer ($mode) ended with $?"
    wineserver -w
    if [ "$mode" = AllUsers ]; then
        root_key=HKLM
        folder_w='C:\Program Files\Zarn'
        start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
    else
        root_key=HKCU
        folder_w="$(registry_text 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zarn' /v InstallLocation)"
        [ -n "$folder_w" ] || fail "the per-user install recorded no folder"
        start_menu="$drive_c/users/$USER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
    fi
    classes="$root_key\\Software\\Classes"
    local folder
    folder="$(winepath -u "$folder_w" 2>/dev/null)"
    local name
    for name in Zarn.exe ReadMe.htm LICENSE.txt DefSet.txt Uninstall.exe; do
        [ -f "$folder/$name" ] || fail "$mode: no $folder_w\\$name"
    done
    [ -z "$(debug_sections "$folder/Zarn.exe")" ] ||
        fail "$mode: the installed Zarn.exe has $(debug_sections "$folder/Zarn.exe" | tr '\n' ' ')"
    strings -el "$folder/Zarn.exe" | grep -q 'The Zarn developers. MIT licence.' ||
        fail "$mode: the installed Zarn.exe names no copyright"
    [ -f "$start_menu/Zarn.lnk" ] || fail "$mode: no Start-menu shortcut in $start_menu"
    echo "   $mode: files in $folder_w, shortcut $start_menu/Zarn.lnk" >&2

    local uninstall="$root_key\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zarn"
    check_value Zarn "$uninstall" /v DisplayName
    check_value "$(cat "$build/packaging/version.txt")" "$uninstall" /v DisplayVersion
    check_value "\"$folder_w\\Uninstall.exe\" /$mode" "$uninstall" /v UninstallString
    check_association "$folder_w" "$classes" "$([ "$mode" = AllUsers ] && echo yes || echo no)"
    echo "   $mode: the association's values and the Apps & features entry are there" >&2

    # The installed copy splits from the command line, with its settings per user.
    local work="$build/package-check"
    rm -rf "$work" && mkdir -p "$work/out"
    head -c 300000 /dev/urandom >"$work/sample.bin"
    wine "$folder_w\\Zarn.exe" "/o=$(winepath -w "$work/out")" "/i=$(winepath -w "$work/sample.bin")" \
        /s=100 /q || fail "$mode: the installed Zarn.exe split ended with $?"
    [ "$(ls -1 "$work/out/sample" | wc -l)" = 3 ] || fail "$mode: the split made $(ls "$work/out")"
    [ -d "$drive_c/users/$USER/AppData/Roaming/Orvane/Zarn" ] ||
        fail "$mode: the installed copy did not keep its settings per user"
    echo "   $mode: the installed Zarn.exe split a file into 3 segments" >&2

    # The shell's plain "open" of a segment starts Zarn with it. Wine's HKCR shows only
    # the machine's classes, so this is seen for an install for all users.
    if [ "$mode" = AllUsers ]; then
        local segment_w
        segment_w="$(winepath -w "$work/out/sample/samp0001.zrn")"
        wine start "$segment_w" >/dev/null 2>&1 </dev/null || fail "start $segment_w: $?"
        zarn_runs_with "$segment_w" || fail "start $segment_w did not start Zarn"
        wineserver -k 2>/dev/null || true
        wineserver -w
        echo "   $mode: start samp0001.zrn opened Zarn with it" >&2
    fi

    # The per-user round also asks for the settings to go.
    local remove_settings=()
    [ "$mode" = CurrentUser ] && remove_settings=(/RemoveSettings)
    touch "$drive_c/users/$USER/AppData/Roaming/Orvane/Zarn/dZarn.dat"
    wine "$folder_w\\Uninstall.exe" /S "${remove_settings[@]}" ||
        fail "$mode: the uninstaller ended with $?"
    # The uninstaller runs on from a copy of itself; wait for it.
    wineserver -w
    [ ! -e "$folder" ] || fail "$mode: the uninstaller left $(ls -A "$folder")"
    [ ! -e "$start_menu/Zarn.lnk" ] || fail "$mode: the uninstaller left the shortcut"
    local key
    for key in "$uninstall" "$classes\\Zarn" "$classes\\Applications\\Zarn.exe" "$classes\\.zrn" \
        'HKLM\Software\Applications\Zarn.exe' 'HKCR\.zrn' 'HKCR\Zarn' \
        'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.zrn'; do
        if registry_has_key "$key"; then fail "$mode: the uninstaller left $key"; fi
    done
    # Nothing of what the install made is left, an empty key or folder included: only
    # the user's settings, kept unless asked for, and the files of the split above.
    prefix_snapshot "$build/package-check-after"
    local left
    left="$(diff "$build/package-check-before" "$build/package-check-after" | sed -n 's/^> //p' |
        grep -v -e '/Orvane' -e '^file \./package-check' || true)"
    [ -z "$left" ] || fail "$mode: the uninstall left: $left"
    # The user's settings stay unless asked for.
    local settings="$drive_c/users/$USER/AppData/Roaming/Orvane/Zarn/dZarn.dat"
    if [ ${#remove_settings[@]} -eq 0 ]; then
        [ -f "$settings" ] || fail "$mode: the uninstaller took the user's settings unasked"
        echo "   $mode: uninstalled; no file, shortcut or value left, the settings kept" >&2
    else
        [ ! -e "$settings" ] && [ ! -e "$(dirname "$settings")" ] ||
            fail "$mode: /RemoveSettings left the user's settings"
        echo "   $mode: uninstalled with /RemoveSettings; nothing left, the settings too" >&2
    fi
}

windows_packages() {
    local build="$root/build-win"
    [ -f "$build/src/app/Zarn.exe" ] || fail "no Windows build in $build: run scripts/windows-ci.sh"
    ensure_packages nsis wine wine64 xvfb xauth unzip binutils
    if [ -z "${DISPLAY:-}" ] && [ -z "${ZARN_UNDER_XVFB:-}" ]; then
        export ZARN_UNDER_XVFB=1
        exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" windows
    fi
    step "the Windows installer and the portable zip"
    cmake "$build" >/dev/null
    cmake --build "$build" --target zarn_packages >/dev/null || fail "building zarn_packages"
    local version installer zip
    version="$(cat "$build/packaging/version.txt")"
    installer="$build/Zarn-$version-setup.exe"
    zip="$build/Zarn-$version-portable.zip"
    [ -f "$installer" ] && [ -f "$zip" ] || fail "the packages were not made"
    # The installer's own version resource, in UTF-16 as Windows keeps it.
    strings -el "$installer" | grep -qx "Zarn $version setup" ||
        fail "the installer carries no version resource"
    strings -el "$installer" | grep -qx "FileVersion" || fail "the installer has no file version"
    strings -el "$installer" | grep -q 'The Zarn developers. MIT licence.' ||
        fail "the installer names no copyright"

    # A Wine prefix of its own, as a fresh machine would be, with its own user folders
    # (cmake/wine-prefix.sh).
    export WINEPREFIX="$build/wine-prefix-packages" WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
    "$root/cmake/wine-prefix.sh" "$WINEPREFIX"
    wineserver -w
    drive_c="$WINEPREFIX/drive_c"
    USER="$(id -un)"

    step "installer, silently, for all users and for the current user"
    try_installer AllUsers "$installer" "$build"
    try_installer CurrentUser "$installer" "$build"

    step "portable zip"
    local unpacked="$drive_c/portable"
    rm -rf "$unpacked" && mkdir -p "$unpacked"
    unzip -q "$zip" -d "$unpacked"
    [ "$(cd "$unpacked" && find . -type f | sort | tr '\n' ' ')" = \
        "./Zarn/LICENSE.txt ./Zarn/ReadMe.htm ./Zarn/Zarn.exe " ] ||
        fail "the zip holds $(cd "$unpacked" && find . -type f)"
    [ -z "$(debug_sections "$unpacked/Zarn/Zarn.exe")" ] || fail "the zip's Zarn.exe has debug sections"
    echo "   the zip's Zarn.exe: $(stat -c %s "$unpacked/Zarn/Zarn.exe") bytes, no debug sections" >&2
    prefix_snapshot "$build/package-check-before"
    local work="$build/package-check"
    rm -rf "$work" && mkdir -p "$work/out"
    head -c 300000 /dev/urandom >"$work/sample.bin"
    wine 'C:\portable\Zarn\Zarn.exe' "/o=$(winepath -w "$work/out")" \
        "/i=$(winepath -w "$work/sample.bin")" /s=100 /q || fail "the portable Zarn.exe ended with $?"
    [ "$(ls -1 "$work/out/sample" | wc -l)" = 3 ] || fail "the portable copy's split made $(ls "$work/out")"
    # Portable: it registers itself where it lies, for the current user alone, although
    # Wine runs it as an administrator.
    check_value '"C:\portable\Zarn\Zarn.exe" "%1"' 'HKCU\Software\Classes\Zarn\shell\UnZarn\Command' /ve
    prefix_snapshot "$build/package-check-after"
    local machine
    machine="$(diff "$build/package-check-before" "$build/package-check-after" |
        grep -i '^> \[HKEY_LOCAL_MACHINE' || true)"
    [ -z "$machine" ] || fail "the portable copy wrote under HKLM: $machine"
    echo "   unpacked to C:\\portable, split a file, registered itself under HKCU only" >&2
    wineserver -k 2>/dev/null || true

    {
        size_of "$installer"
        size_of "$zip"
    } >"$build/package-sizes.txt"
}

case "${1:-}" in
    linux) linux_packages ;;
    windows) windows_packages ;;
    *)
        echo "usage: $0 linux|windows" >&2
        exit 2
        ;;
esac
step "packages"
cat "$root"/build*/package-sizes.txt 2>/dev/null | sed 's/^/   /' >&2 || true
