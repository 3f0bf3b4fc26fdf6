#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each over its corpus and a
# short run of new inputs from a fixed seed, so that a harness that no longer builds, or
# an input that breaks one of its rules, fails the tests. The corpus in the tree is left
# as it is; what a run finds goes to a temporary folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/packages.sh"
ensure_packages clang libclang-rt-14-dev
build="$root/build-fuzz"
jobs="$(nproc)"
runs="${ZARN_FUZZ_RUNS:-20000}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DZARN_FUZZ=ON -DZARN_BUILD_TESTS=OFF -DZARN_GTK=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_join_inspection fuzz_settings_loader \
    fuzz_tokenizer fuzz_recovery_reader

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The targets run side by side: each is one process on one core, and the recovery
# reader's takes as long as the other three together.
names=(join_inspection settings_loader tokenizer recovery_reader)
pids=()
for name in "${names[@]}"; do
    mkdir -p "$scratch/$name/found" "$scratch/$name/crash"
    "$build/fuzz/fuzz_$name" -seed=1 -runs="$runs" \
        -artifact_prefix="$scratch/$name/crash/" "$scratch/$name/found" \
        "$root/fuzz/corpus/$name" >"$scratch/$name/log" 2>&1 &
    pids+=($!)
done
failed=0
for index in "${!names[@]}"; do
    name="${names[$index]}"
    if ! wait "${pids[$index]}"; then
        echo "fuzz_$name broke a rule; its last lines:" >&2
        tail -n 30 "$scratch/$name/log" >&2
        for input in "$scratch/$name/crash/"*; do
            [ -e "$input" ] && { echo "input:" >&2; od -A x -t x1z "$input" | head -n 20 >&2; }
        done
        failed=1
        continue
    fi
    echo "fuzz_$name: $(tail -n 1 "$scratch/$name/log")"
done
exit "$failed"
