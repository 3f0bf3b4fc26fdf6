#!/usr/bin/env bash
# Times zarn's PAR 2.0 recovery volumes side by side with Debian's par2 on one set: a file
# of random data split into 100 segments, with 0, 1 and 10 recovery volumes. Prints the
# median wall time and the peak memory of each case and the ratios the targets name:
#   - a split with one volume at most 1.3 times a split without;
#   - rebuilding one lost segment and joining, against a join of the intact set (one more
#     read of the set at most), and par2's repair of the same loss.
#
# Environment:
#   ZARN_BIN            zarn to measure (default: a Release build made in build-bench/)
#   ZARN_BENCH_DIR      folder for the data (default: a new temporary folder); it needs
#                       room for about four copies of the test file
#   ZARN_BENCH_ROUNDS   timed runs of each case (default 5)
#   ZARN_BENCH_SIZE_MB  size of the test file in MiB (default 1024)
#
# Method: each case runs once untimed first (warm-up: the input is then in the page
# cache, as it is after it was written). The timed runs alternate the cases of a
# comparison, in reverse order every other round. Before each run, outside its timing,
# the previous output is deleted (or the set put back as the case needs it) and `sync`
# has returned: the time is the program's alone, and no writeback or deletion of an
# earlier run falls into it.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${ZARN_BENCH_ROUNDS:-5}"
size_mb="${ZARN_BENCH_SIZE_MB:-1024}"
segments=100
target_split_ratio="1.30"

fail() {
    echo "recovery-bench: $*" >&2
    exit 1
}
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || fail "ZARN_BENCH_ROUNDS must be a positive number"
[[ "$size_mb" =~ ^[1-9][0-9]*$ ]] || fail "ZARN_BENCH_SIZE_MB must be a positive number"

# shellcheck source=/dev/null
source "$repo/scripts/packages.sh"
ensure_packages time par2

if [ -n "${ZARN_BIN:-}" ]; then
    zarn_bin="$ZARN_BIN"
else
    build="$repo/build-bench"
    mkdir -p "$build"
    echo "Building zarn (Release) in $build ..."
    { cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_BUILD_TESTS=OFF &&
        cmake --build "$build" --target zarn; } >"$build/bench-build.log" 2>&1 ||
        fail "building zarn failed; see $build/bench-build.log"
    zarn_bin="$build/src/app/zarn"
fi
[ -x "$zarn_bin" ] || fail "no zarn program at $zarn_bin"

work="$(mktemp -d "${ZARN_BENCH_DIR:-${TMPDIR:-/tmp}}/zarn-recovery-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
need_kib=$((4 * size_mb * 1024 + 512 * 1024))
free_kib="$(df -Pk "$work" | awk 'NR == 2 { print $4 }')"
if ((free_kib < need_kib)); then
    echo "recovery-bench: $((free_kib / 1024)) MiB free, $((need_kib / 1024)) MiB needed;" \
        "set ZARN_BENCH_DIR to a folder with more room. Nothing was measured."
    exit 0
fi

# zarn's settings and lock live in the work folder, never in the user's own.
for folder in home config data runtime; do mkdir -p "$work/$folder"; done
chmod 700 "$work/runtime"
zarn=(env HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
    XDG_RUNTIME_DIR="$work/runtime" "$zarn_bin")

source_file="$work/film.bin"
echo "Writing $size_mb MiB of random data ..."
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$source_file"
# The segment size in KB that gives $segments segments.
size_kb=$(((size_mb * 1024 + segments - 1) / segments))
set_folder="$work/out/film"

# One timed run: its preparation first, untimed, then sync, then the command under
# /usr/bin/time; wall seconds, processor seconds (user and system) and peak KiB into the
# named arrays.
declare -A wall cpu peak
run_case() { # name "preparation" command...
    local name=$1 prepare=$2
    shift 2
    local stats="$work/stats"
    bash "$helper" "$prepare" >/dev/null 2>&1 || fail "preparing $name failed: $prepare"
    sync
    # The wall time from the shell's clock in microseconds: time's own is in hundredths,
    # too coarse for a split of a tenth of a second.
    local start=$EPOCHREALTIME
    /usr/bin/time -f '%M %U %S' -o "$stats" "$@" >/dev/null 2>&1 || fail "$name failed: $*"
    local end=$EPOCHREALTIME
    read -r kib user system <"$stats"
    wall[$name]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') "
    cpu[$name]+="$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') "
    peak[$name]=$(((${peak[$name]:-0} > kib) ? ${peak[$name]:-0} : kib))
}
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Each case is a preparation, run untimed, and the command timed after it.
split_with() { # volumes
    exec "${zarn[@]}" /o="$work/out" /i="$source_file" /s="$size_kb" /r="$1" /q
}
clear_split() {
    rm -rf "$work/out" && mkdir -p "$work/out"
}
par2_create() { # count slice
    cd "$set_folder" && par2 create -q -q -s"$2" -c"$1" -n"$1" -u film.par2 film*.zrn
}
clear_par2() {
    rm -f "$set_folder"/*.par2
}
join_set() {
    exec "${zarn[@]}" /i="$set_folder/film0002.zrn" /o="$work/back" /q
}
intact_set() { # segment 50 back in its place, no joined file
    cp "$work/kept0050" "$set_folder/film0050.zrn" && rm -rf "$work/back"
}
lost_set() { # segment 50 lost (with what an earlier repair kept of it), no joined file
    rm -f "$set_folder/film0050.zrn" "$set_folder"/*.zrn.[0-9] && rm -rf "$work/back"
}
par2_repair() {
    cd "$set_folder" && par2 repair -q -q film.par2
}

# The cases as programs of their own, for /usr/bin/time and the preparations.
helper="$work/case.sh"
declare -f split_with clear_split par2_create clear_par2 join_set intact_set lost_set \
    par2_repair >"$helper"
{
    echo "work='$work'; source_file='$source_file'; size_kb=$size_kb; set_folder='$set_folder'"
    printf 'zarn=('
    printf '%q ' "${zarn[@]}"
    printf ')\n"$@"\n'
} >>"$helper"

time_pair() { # label-a preparation-a "command-a" label-b preparation-b "command-b"
    local a=$1 pa=$2 b=$4 pb=$5
    local -a ca cb
    read -r -a ca <<<"$3"
    read -r -a cb <<<"$6"
    bash "$helper" "$pa" >/dev/null 2>&1 || fail "preparing $a failed"
    bash "$helper" "${ca[@]}" >/dev/null 2>&1 || fail "$a failed"
    bash "$helper" "$pb" >/dev/null 2>&1 || fail "preparing $b failed"
    bash "$helper" "${cb[@]}" >/dev/null 2>&1 || fail "$b failed"
    for ((round = 1; round <= rounds; round++)); do
        if ((round % 2)); then
            run_case "$a" "$pa" bash "$helper" "${ca[@]}"
            run_case "$b" "$pb" bash "$helper" "${cb[@]}"
        else
            run_case "$b" "$pb" bash "$helper" "${cb[@]}"
            run_case "$a" "$pa" bash "$helper" "${ca[@]}"
        fi
    done
}

echo "Splits: $segments segments of $size_kb KB, $rounds rounds each"
time_pair split0 clear_split "split_with 0" split1 clear_split "split_with 1"
time_pair split0b clear_split "split_with 0" split10 clear_split "split_with 10"

bash "$helper" clear_split && bash "$helper" split_with 0 >/dev/null
slice=$(stat -c %s "$set_folder/film0001.zrn")
slice=$(((slice + 3) / 4 * 4))
time_pair par2c1 clear_par2 "par2_create 1 $slice" par2c10 clear_par2 "par2_create 10 $slice"

# Repair: each timed run starts from the set with one segment lost.
bash "$helper" clear_split && bash "$helper" split_with 1 >/dev/null
cp "$set_folder/film0050.zrn" "$work/kept0050"
time_pair join intact_set join_set repair lost_set join_set
cmp -s "$work/back/film.bin" "$source_file" || fail "the repaired join differs from the source"
for ((round = 1; round <= rounds; round++)); do
    run_case par2repair lost_set bash "$helper" par2_repair
done

report() { # name label
    printf '  %-44s %8.3f s %8.2f s %9d KiB\n' "$2" "$(median "${wall[$1]}")" \
        "$(median "${cpu[$1]}")" "${peak[$1]}"
}
ratio() { awk -v a="$(median "${wall[$1]}")" -v b="$(median "${wall[$2]}")" 'BEGIN { printf "%.2f", a / b }'; }
cpu_ratio() { awk -v a="$(median "${cpu[$1]}")" -v b="$(median "${cpu[$2]}")" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "== $size_mb MiB, $segments segments; medians of $rounds alternating runs" \
    "(outputs deleted and sync returned before each, outside its timing)"
printf '  %-44s %10s %10s %13s\n' "" "wall" "processor" "peak memory"
report split0 "zarn split, no volumes"
report split1 "zarn split, 1 recovery volume"
report split10 "zarn split, 10 recovery volumes"
report par2c1 "par2 create -c1 (volumes only, same slices)"
report par2c10 "par2 create -c10 (volumes only, same slices)"
report join "zarn join, set intact"
report repair "zarn join, one segment lost (rebuilt first)"
report par2repair "par2 repair, one segment lost"
echo
r1=$(ratio split1 split0)
echo "split with 1 volume / without: $r1 (target at most $target_split_ratio);" \
    "processor time $(cpu_ratio split1 split0)"
echo "split with 10 volumes / without: $(ratio split10 split0b);" \
    "processor time $(cpu_ratio split10 split0b)"
echo "join with a lost segment / intact join: $(ratio repair join)"
echo "zarn's repair and join / par2 repair alone: $(ratio repair par2repair)"
awk -v r="$r1" -v t="$target_split_ratio" 'BEGIN { exit !(r <= t) }' ||
    echo "recovery-bench: the split with one volume missed its target"
