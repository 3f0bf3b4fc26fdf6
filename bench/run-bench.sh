#!/usr/bin/env bash
# Times zarn's split and join against the system's own split(1) and cat(1) on one large
# file of random data, with zarn's checksum option off and on, and prints the median wall
# time of each side, the ratio zarn/system and the peak memory of each side; then zarn's
# join against its split of the same set, beside cat(1) against split(1).
#
# Environment:
#   ZARN_BIN            zarn to measure (default: a Release build made in build-bench/)
#   ZARN_BENCH_DIR      folder for the data; it needs free space for about five copies of
#                       the test file. Without it the whole run happens twice: on tmpfs
#                       (/dev/shm), where the figures are stable, and on the disk's own
#                       file system (under ${TMPDIR:-/var/tmp}), each in a new folder.
#   ZARN_BENCH_ROUNDS   timed runs of each side (default 5)
#   ZARN_BENCH_SIZE_MB  size of the test file in MiB (default 2048)
#   ZARN_BENCH_SEGMENTS segment sizes in KB (default "512 100000")
#   ZARN_BENCH_BEFORE   another zarn (say, a build of the code before a change) whose joins,
#                       checksum off, are timed in the same rounds as this one's, for a
#                       before/after row of the same run
#
# Method: every configuration first runs once untimed (warm-up; it also fills the page
# cache with the input, so every timed run reads a cached input, and checks the result).
# The timed runs then alternate the sides, in reverse order every other round. Before each
# timed run the previous output is deleted and `sync` has returned, so no writeback of an
# earlier run lands in the next one's time; writeback that a run starts itself counts.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${ZARN_BENCH_ROUNDS:-5}"
size_mb="${ZARN_BENCH_SIZE_MB:-2048}"
segments_kb="${ZARN_BENCH_SEGMENTS:-512 100000}"

# Targets: a split at most target_large_ratio of split(1) on segments of at least
# large_segment_kb and target_small_ratio on smaller ones; a join at most target_small_ratio
# of cat(1) at any size, and target_large_ratio on tmpfs, where it moves several segments
# at once; checksum on at most target_checksum_ratio times checksum off; peak memory below
# target_rss_kib.
target_large_ratio="0.80"
target_small_ratio="1.00"
target_checksum_ratio="1.15"
target_rss_kib=$((64 * 1024))
# A join rebuilds what the split of the same set wrote: at most this many times the split's
# time (checksum off both), on a disk's file system and on tmpfs, where every write into
# the one rebuilt file waits for its lock.
target_join_split_ratio="2.00"
target_join_split_tmpfs_ratio="2.50"
large_segment_kb=100000

fail() {
    echo "run-bench: $*" >&2
    exit 1
}

[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || fail "ZARN_BENCH_ROUNDS must be a positive number"
[[ "$size_mb" =~ ^[1-9][0-9]*$ ]] || fail "ZARN_BENCH_SIZE_MB must be a positive number"
for kb in $segments_kb; do
    [[ "$kb" =~ ^[1-9][0-9]*$ ]] || fail "segment size '$kb' is not a number of KB"
    # zarn takes /s= up to 100000 KB and quietly caps anything larger, which would
    # compare unequal work.
    ((kb <= 100000)) || fail "segment size $kb KB is above zarn's limit of 100000 KB"
done

# --- tools --------------------------------------------------------------------------

if [ ! -x /usr/bin/time ]; then
    # shellcheck source=/dev/null
    source "$repo/scripts/packages.sh"
    ensure_packages time
fi

if [ -n "${ZARN_BIN:-}" ]; then
    zarn_bin="$ZARN_BIN"
else
    build="$repo/build-bench"
    log="$build/bench-build.log"
    echo "Building zarn (Release) in $build ..."
    mkdir -p "$build"
    if ! { cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DZARN_BUILD_TESTS=OFF && cmake --build "$build" --target zarn; } >"$log" 2>&1; then
        fail "building zarn failed; see $log"
    fi
    zarn_bin="$build/src/app/zarn"
fi
[ -x "$zarn_bin" ] || fail "no zarn program at $zarn_bin"
before_bin="${ZARN_BENCH_BEFORE:-}"
[ -z "$before_bin" ] || [ -x "$before_bin" ] || fail "no zarn program at $before_bin"

# --- one run per file system ------------------------------------------------------------

if [ -z "${ZARN_BENCH_DIR:-}" ]; then
    status=0
    for place in /dev/shm "${TMPDIR:-/var/tmp}"; do
        [ -d "$place" ] && [ -w "$place" ] || continue
        echo "=== $place ($(df -PT "$place" | awk 'NR == 2 { print $2 }'))"
        ZARN_BIN="$zarn_bin" ZARN_BENCH_BEFORE="$before_bin" ZARN_BENCH_DIR="$place" "$0" ||
            status=$?
        echo
    done
    exit "$status"
fi

# --- work folder and free space -------------------------------------------------------

mkdir -p "$ZARN_BENCH_DIR"
work="$(mktemp -d "$ZARN_BENCH_DIR/zarn-bench.XXXXXX")"
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

# At the peak the folder holds the test file, the three kept sets that the joins read
# (system pieces, zarn's sets with the checksum off and on) and one output.
size_kib=$((size_mb * 1024))
need_kib=$((5 * size_kib + 256 * 1024))
free_kib="$(df -Pk "$work" | awk 'NR == 2 { print $4 }')"
if ((free_kib < need_kib)); then
    echo "run-bench: not enough free space in $(dirname "$work"):" \
        "$((free_kib / 1024)) MiB free, $((need_kib / 1024)) MiB needed." \
        "Set ZARN_BENCH_DIR to a folder with more room. Nothing was measured."
    exit 0
fi

# --- zarn in a sandbox ------------------------------------------------------------------

# zarn keeps its settings beside its program file when no marker file is there, so each
# checksum setting gets its own copy of the program with its own settings file; the home
# and runtime folders point into the work folder so the real ones are never touched.
for folder in home config data runtime; do mkdir -p "$work/$folder"; done
chmod 700 "$work/runtime"

# 58 bytes: "ZARN1500", then wizardAtStart, rebuildMethod, destinationKind, useChecksum,
# useDescription, stayOnTop, memoryMode as 32-bit little-endian words, then 22 zero bytes.
write_settings() {
    local file=$1 use_checksum=$2
    {
        printf 'ZARN1500'
        local word
        for word in 0 0 2 "$use_checksum" 0 0 0; do
            printf '%b' "\\x$(printf '%02x' "$word")\\x00\\x00\\x00"
        done
        head -c 22 /dev/zero
    } >"$file"
    [ "$(stat -c %s "$file")" -eq 58 ] || fail "settings file $file is not 58 bytes"
}

# install_zarn PROGRAM ROOT CHECKSUM: a copy of PROGRAM in ROOT/bin-CHECKSUM with its own
# settings. Every copy under one ROOT finds the program's core library in the private
# library folder beside their folders (ROOT/lib/<multiarch>/zarn/), as in the build tree,
# so a zarn to compare with gets a ROOT of its own.
install_zarn() {
    local program=$1 root=$2 checksum=$3 library
    library="$(cd "$(dirname "$program")/.." && find lib -name libzarn-core.so 2>/dev/null |
        head -n 1)"
    if [ -n "$library" ] && [ ! -e "$root/$library" ]; then
        mkdir -p "$root/$(dirname "$library")"
        cp "$(dirname "$program")/../$library" "$root/$library"
    fi
    mkdir -p "$root/bin-$checksum"
    cp "$program" "$root/bin-$checksum/zarn"
    write_settings "$root/bin-$checksum/dZarn.dat" "$([ "$checksum" = on ] && echo 1 || echo 0)"
}
for checksum in off on; do install_zarn "$zarn_bin" "$work" "$checksum"; done
# The zarn to compare with is the side "before"; it joins the sets this one made with
# the checksum off.
join_sides="off on"
if [ -n "$before_bin" ]; then
    install_zarn "$before_bin" "$work/before" off
    join_sides="off on before"
fi

zarn_env=(env HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
    XDG_RUNTIME_DIR="$work/runtime")

# --- the test file ------------------------------------------------------------------------

source_name="bench.bin"
set_name="bench"
source_file="$work/$source_name"
echo "Writing $size_mb MiB of random data to $source_file ..."
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$source_file"
sync

# --- measuring ----------------------------------------------------------------------------

results="$work/results.txt"
declare -A split_kb segment_counts thread_peaks
: >"$results"

# run_measured KEY COMMAND...: runs COMMAND once under GNU time and appends
# "KEY wall_microseconds peak_rss_kib user_seconds system_seconds" to the results.
# With KEY "-" the run is a warm-up and nothing is recorded.
run_measured() {
    local key=$1
    shift
    local start end status=0
    start=${EPOCHREALTIME/./}
    /usr/bin/time -f '%M %U %S' -o "$work/time.out" "$@" >"$work/command.out" 2>&1 || status=$?
    end=${EPOCHREALTIME/./}
    if ((status != 0)); then
        echo "run-bench: command failed with exit status $status: $*" >&2
        cat "$work/command.out" >&2
        exit 1
    fi
    local rss user system
    read -r rss user system <"$work/time.out"
    [ "$key" = - ] || echo "$key $((end - start)) $rss $user $system" >>"$results"
}

settle() {
    sync
}

# split_side SIDE SEGMENT_KB DESTINATION [KEY]: one split into a fresh DESTINATION.
split_side() {
    local side=$1 kb=$2 destination=$3 key=${4:--}
    rm -rf "$destination"
    mkdir -p "$destination"
    settle
    case "$side" in
    system) run_measured "$key" split -b "${kb}K" -a 4 -d "$source_file" "$destination/x" ;;
    off | on) run_measured "$key" "${zarn_env[@]}" "$work/bin-$side/zarn" "/o=$destination" "/i=$source_file" "/s=$kb" /q ;;
    esac
}

# join_side SIDE INPUT_SET DESTINATION [KEY]: one join of INPUT_SET into a fresh folder.
join_side() {
    local side=$1 input=$2 destination=$3 key=${4:--}
    rm -rf "$destination"
    mkdir -p "$destination"
    settle
    case "$side" in
    system)
        local pieces=("$input"/x*)
        # shellcheck disable=SC2016 # the inner shell expands them
        run_measured "$key" sh -c 'out=$1; shift; exec cat -- "$@" >"$out"' sh \
            "$destination/$source_name" "${pieces[@]}"
        ;;
    off | on | before)
        local first=("$input"/*0001.zrn)
        run_measured "$key" "${zarn_env[@]}" "$(zarn_of "$side")" "/i=${first[0]}" "/o=$destination" /q
        ;;
    esac
}

zarn_of() {
    case "$1" in
    before) echo "$work/before/bin-off/zarn" ;;
    *) echo "$work/bin-$1/zarn" ;;
    esac
}

# peak_threads KEY COMMAND...: runs COMMAND (untimed) and records the most threads its
# process was seen to run at once, sampled while it runs: the join's writers and the job
# thread.
peak_threads() {
    local key=$1
    shift
    "$@" >"$work/command.out" 2>&1 &
    local pid=$! peak=0 count
    while [ -d "/proc/$pid/task" ]; do
        count="$(find "/proc/$pid/task" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)" || count=0
        ((count > peak)) && peak=$count
        kill -0 "$pid" 2>/dev/null || break
    done
    wait "$pid" || fail "command failed: $* (see $work/command.out)"
    thread_peaks[$key]=$peak
}

count_files() {
    find "$1" -type f | wc -l
}

check_join() {
    local output=$1 what=$2
    cmp -s "$source_file" "$output" || fail "$what: the joined file differs from the source"
}

sides_in_order() {
    local round=$1 op=$2 sides
    sides="system off on"
    [ "$op" = join ] && sides="system $join_sides"
    if ((round % 2)); then echo "$sides"; else echo "$sides" | tr ' ' '\n' | tac | tr '\n' ' '; fi
}

header_bytes=652
for kb in $segments_kb; do
    echo "Segment size $kb KB: warming up and checking ..."
    out="$work/out"
    kept="$work/kept-$kb"
    mkdir -p "$kept"

    # Warm-up splits; their outputs stay as the joins' inputs. zarn evens the segments
    # out (a file of exactly N segments of the size asked for gets N + 1 a little
    # smaller ones), so split(1) gets the size zarn planned and both make the same files.
    for side in off on; do
        split_side "$side" "$kb" "$kept/$side"
        [ -d "$kept/$side/$set_name" ] || fail "zarn made no folder $kept/$side/$set_name"
    done
    zarn_count="$(count_files "$kept/off/$set_name")"
    ((zarn_count == $(count_files "$kept/on/$set_name"))) ||
        fail "zarn made sets of different lengths with the checksum off and on"
    first=("$kept/off/$set_name"/*0001.zrn)
    if ((zarn_count > 1)); then
        segment_bytes=$(($(stat -c %s "${first[0]}") - header_bytes))
    else
        segment_bytes=$((kb * 1024))
    fi
    ((segment_bytes % 1024 == 0)) || fail "zarn's segment 1 holds $segment_bytes data bytes, not whole KB"
    split_kb[$kb]=$((segment_bytes / 1024))
    segment_counts[$kb]=$zarn_count
    split_side system "${split_kb[$kb]}" "$kept/system"
    system_count="$(count_files "$kept/system")"
    ((system_count == zarn_count)) ||
        fail "split -b ${split_kb[$kb]}K made $system_count files, zarn $zarn_count"
    echo "  zarn plans $zarn_count segment(s) of ${split_kb[$kb]} KB; split -b ${split_kb[$kb]}K makes as many"

    # Warm-up joins, each compared with the source.
    join_side system "$kept/system" "$out"
    check_join "$out/$source_name" "cat of the split pieces"
    for side in $join_sides; do
        input="$kept/$side/$set_name"
        [ "$side" = before ] && input="$kept/off/$set_name"
        join_side "$side" "$input" "$out"
        check_join "$out/$source_name" "zarn join ($side)"
        rm -rf "$out"
        mkdir -p "$out"
        settle
        first=("$input"/*0001.zrn)
        peak_threads "join.$kb.$side" "${zarn_env[@]}" "$(zarn_of "$side")" "/i=${first[0]}" "/o=$out" /q
    done
    rm -rf "$out"

    echo "Segment size $kb KB: $rounds timed rounds of split ..."
    for ((round = 1; round <= rounds; round++)); do
        for side in $(sides_in_order "$round" split); do
            if [ "$side" = system ]; then
                split_side system "${split_kb[$kb]}" "$out" "split.$kb.system"
            else
                split_side "$side" "$kb" "$out" "split.$kb.$side"
            fi
        done
    done
    rm -rf "$out"
    settle

    echo "Segment size $kb KB: $rounds timed rounds of join ..."
    for ((round = 1; round <= rounds; round++)); do
        for side in $(sides_in_order "$round" join); do
            case "$side" in
            system) input="$kept/system" ;;
            before) input="$kept/off/$set_name" ;;
            *) input="$kept/$side/$set_name" ;;
            esac
            join_side "$side" "$input" "$out" "join.$kb.$side"
        done
    done
    rm -rf "$out" "$kept"
    settle
done

# --- the physical limit: one big copy -----------------------------------------------------

# A set of one segment is one copy of the file behind a header: the same work as cp(1).
# zarn takes segments of up to 100000 KB, so this file is just below that.
copy_kb=99000
copy_file="$work/copy.bin"
head -c "$((copy_kb * 1024))" "$source_file" >"$copy_file"
copy_once() {
    local side=$1 key=${2:--}
    rm -rf "$work/copy-out"
    mkdir -p "$work/copy-out"
    settle
    case "$side" in
    system) run_measured "$key" cp "$copy_file" "$work/copy-out/copy.bin" ;;
    off) run_measured "$key" "${zarn_env[@]}" "$work/bin-off/zarn" "/o=$work/copy-out" "/i=$copy_file" /s=100000 /q ;;
    esac
}
echo "One copy of $copy_kb KB: zarn (one segment) against cp ..."
copy_once off
[ "$(count_files "$work/copy-out")" -eq 1 ] || fail "zarn made more than one segment of $copy_file"
copy_once system
for ((round = 1; round <= rounds; round++)); do
    if ((round % 2)); then order="system off"; else order="off system"; fi
    for side in $order; do copy_once "$side" "copy.$side"; done
done
rm -rf "$work/copy-out" "$copy_file"

# --- report ---------------------------------------------------------------------------------

# field KEY COLUMN STATISTIC: the median or the maximum of one column of KEY's runs.
field() {
    local key=$1 column=$2 statistic=$3
    awk -v key="$key" -v column="$column" '$1 == key { print $column }' "$results" |
        sort -g |
        awk -v statistic="$statistic" '
            { value[NR] = $1 }
            END {
                if (NR == 0) { print "nan"; exit }
                if (statistic == "max") { print value[NR]; exit }
                if (NR % 2) print value[(NR + 1) / 2]
                else print (value[NR / 2] + value[NR / 2 + 1]) / 2
            }'
}

calc() { awk "BEGIN { printf \"$1\", $2 }"; }

le() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }

verdict() {
    if le "$1" "$2"; then echo ok; else echo MISS; fi
}

echo
echo "zarn: $zarn_bin"
echo "file: $size_mb MiB of random data in $(dirname "$work") ($(df -PT "$work" | awk 'NR == 2 { print $2 }')), $rounds timed rounds per side, page cache warm"
echo "zarn s, system s: median wall seconds; ratio: zarn/system (split -b, cat);" \
    "MiB: largest peak resident memory of any run; on/off: zarn checksum on/off"
for kb in $segments_kb; do
    echo "asked $kb KB: zarn planned ${segment_counts[$kb]} segment(s) of ${split_kb[$kb]} KB;" \
        "split -b ${split_kb[$kb]}K"
done
echo "each timed run started after the previous output was deleted and sync returned;" \
    "sides alternated, in reverse order every other round"
echo
table="$work/table.txt"
fs_type="$(df -PT "$work" | awk 'NR == 2 { print $2 }')"
ratio_target() { # op kb
    if [ "$1" = join ]; then
        if [ "$fs_type" = tmpfs ]; then echo "$target_large_ratio"; else echo "$target_small_ratio"; fi
    elif (($2 >= large_segment_kb)); then
        echo "$target_large_ratio"
    else
        echo "$target_small_ratio"
    fi
}
{
printf '%-5s %9s %8s | %8s %8s | %6s %6s %-4s | %8s %7s %-4s | %6s %6s %-4s\n' \
    op segment checksum "zarn s" "system s" ratio target "" "zarn MiB" "sys MiB" "" on/off target ""
printf '%s\n' "$(printf '%.0s-' {1..118})"
for op in split join; do
    for kb in $segments_kb; do
        target="$(ratio_target "$op" "$kb")"
        system_wall="$(field "$op.$kb.system" 2 median)"
        system_rss="$(field "$op.$kb.system" 3 max)"
        off_wall="$(field "$op.$kb.off" 2 median)"
        for side in off on; do
            wall="$(field "$op.$kb.$side" 2 median)"
            rss="$(field "$op.$kb.$side" 3 max)"
            ratio="$(calc '%.3f' "$wall / $system_wall")"
            if [ "$side" = on ]; then
                on_off="$(calc '%.3f' "$wall / $off_wall")"
                on_off_target="$target_checksum_ratio"
                on_off_verdict="$(verdict "$on_off" "$on_off_target")"
            else
                on_off="" on_off_target="" on_off_verdict=""
            fi
            printf '%-5s %6s KB %8s | %8.3f %8.3f | %6.3f %6s %-4s | %8.1f %7.1f %-4s | %6s %6s %-4s\n' \
                "$op" "$kb" "$side" "$(calc '%.6f' "$wall / 1000000")" \
                "$(calc '%.6f' "$system_wall / 1000000")" "$ratio" "<=$target" \
                "$(verdict "$ratio" "$target")" \
                "$(calc '%.3f' "$rss / 1024")" "$(calc '%.3f' "$system_rss / 1024")" \
                "$(verdict "$rss" "$target_rss_kib")" \
                "$on_off" "${on_off_target:+<=$on_off_target}" "$on_off_verdict"
        done
    done
done

# The join against the split that made the same set, beside cat against split -b, with
# the most threads each join's process ran at once; a zarn to compare with (before) joins
# the same sets in the same rounds, against the same split.
echo
printf '%-9s %8s | %8s %8s | %6s %6s %-4s | %9s | %7s | %12s\n' \
    "join/split" segment "join s" "split s" ratio target "" "cat/split" threads "after/before"
printf '%s\n' "$(printf '%.0s-' {1..103})"
if [ "$fs_type" = tmpfs ]; then
    join_split_target="$target_join_split_tmpfs_ratio"
else
    join_split_target="$target_join_split_ratio"
fi
for kb in $segments_kb; do
    split_wall="$(field "split.$kb.off" 2 median)"
    cat_split="$(calc '%.3f' "$(field "join.$kb.system" 2 median) / $(field "split.$kb.system" 2 median)")"
    for side in off before; do
        [ "$side" = off ] || [ -n "$before_bin" ] || continue
        join_wall="$(field "join.$kb.$side" 2 median)"
        ratio="$(calc '%.3f' "$join_wall / $split_wall")"
        after_before=""
        if [ "$side" = off ] && [ -n "$before_bin" ]; then
            after_before="$(calc '%.3f' "$join_wall / $(field "join.$kb.before" 2 median)")"
        fi
        printf '%-9s %5s KB | %8.3f %8.3f | %6.3f %6s %-4s | %9.3f | %7s | %12s\n' \
            "$([ "$side" = off ] && echo zarn || echo before)" "$kb" \
            "$(calc '%.6f' "$join_wall / 1000000")" "$(calc '%.6f' "$split_wall / 1000000")" \
            "$ratio" "<=$join_split_target" \
            "$([ "$side" = off ] && verdict "$ratio" "$join_split_target" || echo "")" \
            "$cat_split" "${thread_peaks[join.$kb.$side]:-?}" "$after_before"
    done
done
} >"$table"
cat "$table"
copy_zarn="$(field copy.off 2 median)"
copy_system="$(field copy.system 2 median)"
echo
printf 'one copy of %s KB: zarn %.3f s (%.1f MiB), cp %.3f s (%.1f MiB), ratio %.3f\n' "$copy_kb" \
    "$(calc '%.6f' "$copy_zarn / 1000000")" "$(calc '%.3f' "$(field copy.off 3 max) / 1024")" \
    "$(calc '%.6f' "$copy_system / 1000000")" "$(calc '%.3f' "$(field copy.system 3 max) / 1024")" \
    "$(calc '%.3f' "$copy_zarn / $copy_system")"
echo
echo "CPU seconds (median user / system):"
for op in split join; do
    for kb in $segments_kb; do
        line="$(printf '%-5s %6s KB' "$op" "$kb")"
        sides="system off on"
        [ "$op" = join ] && sides="system $join_sides"
        for side in $sides; do
            case "$side" in system) label=system ;; before) label=before ;; *) label="zarn-$side" ;; esac
            line+="$(printf '   %s %.2f / %.2f' "$label" \
                "$(field "$op.$kb.$side" 4 median)" "$(field "$op.$kb.$side" 5 median)")"
        done
        echo "$line"
    done
done
echo
echo "targets: split <= $target_large_ratio of split -b on segments of $large_segment_kb KB or more," \
    "<= $target_small_ratio on smaller ones; join <= $target_small_ratio of cat" \
    "($target_large_ratio on tmpfs, where it moves several segments at once);" \
    "checksum on/off <= $target_checksum_ratio; peak memory below $((target_rss_kib / 1024)) MiB;" \
    "join <= $target_join_split_ratio of the split of the same set" \
    "($target_join_split_tmpfs_ratio on tmpfs)"
met="$(grep -o -w ok "$table" | wc -l)"
missed="$(grep -o -w MISS "$table" | wc -l)"
echo "$met of $((met + missed)) targets met"
