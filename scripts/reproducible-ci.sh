#!/usr/bin/env bash
# Builds the tree twice, in two folders of different names and depths, and checks that
# the two builds give the same bytes: the Linux program zarn, its window module
# zarn-gtk.so and private libraries, both Debian packages, and Zarn.exe with its
# installer and portable zip. What is built is the tree as it stands, uncommitted
# changes to tracked files included (git stash create), so a change can be tried before
# it is committed. Set ZARN_SKIP_WINDOWS=1 to leave out the Windows half.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/packages.sh"
ensure_packages "${ZARN_BUILD_PACKAGES[@]}" "${ZARN_WINDOW_PACKAGES[@]}" dpkg-dev
windows=yes
[ -n "${ZARN_SKIP_WINDOWS:-}" ] && windows=no
if [ "$windows" = yes ]; then
    ensure_packages g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev nsis zip
fi
jobs="${ZARN_JOBS:-$(nproc)}"

fail() {
    echo "reproducible-ci: FAILED: $*" >&2
    exit 1
}

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The stash's commit needs a name for its author, which a machine of its own may not
# have been given; it is never stored.
commit="$(GIT_AUTHOR_NAME=zarn GIT_AUTHOR_EMAIL=zarn@localhost GIT_COMMITTER_NAME=zarn \
    GIT_COMMITTER_EMAIL=zarn@localhost git -C "$root" stash create)"
[ -n "$commit" ] || commit="$(git -C "$root" rev-parse HEAD)"

# One build of the commit in the given folder: the programs and the packages.
build_in() {
    local tree=$1
    mkdir -p "$tree"
    git -C "$root" archive "$commit" | tar -x -C "$tree"
    cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZARN_BUILD_TESTS=OFF >/dev/null
    cmake --build "$tree/build" -j "$jobs" >/dev/null
    (cd "$tree/build" && cpack -G DEB >/dev/null)
    if [ "$windows" = yes ]; then
        cmake -S "$tree" -B "$tree/build-win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/mingw-w64-x86_64.cmake" \
            -DZARN_BUILD_TESTS=OFF >/dev/null
        cmake --build "$tree/build-win" -j "$jobs" --target zarn zarn_packages >/dev/null
    fi
}

first="$scratch/a"
second="$scratch/second-build/of/zarn"
echo "== reproducible builds: $(git -C "$root" rev-parse --short "$commit") in two folders" >&2
build_in "$first"
build_in "$second"

# What the two builds must share, relative to the top of each tree.
products=(build/src/app/zarn)
while IFS= read -r file; do
    products+=("${file#"$first/"}")
done < <(find "$first/build/src" -name '*.so*' -type f | sort)
products+=($(cd "$first" && ls build/*.deb))
if [ "$windows" = yes ]; then
    products+=(build-win/src/app/Zarn.exe $(cd "$first" && ls build-win/Zarn-*-setup.exe \
        build-win/Zarn-*-portable.zip))
fi
[ ${#products[@]} -ge 4 ] || fail "the build made only ${products[*]}"

differ=()
for product in "${products[@]}"; do
    [ -f "$second/$product" ] || fail "the second build made no $product"
    if cmp -s "$first/$product" "$second/$product"; then
        echo "   same: $product ($(stat -c %s "$first/$product") bytes)" >&2
    else
        echo "   DIFFERENT: $product" >&2
        differ+=("$product")
    fi
done
if [ ${#differ[@]} -gt 0 ]; then
    for product in "${differ[@]}"; do
        echo "-- $product: first differing bytes" >&2
        cmp -l "$first/$product" "$second/$product" | head -5 >&2 || true
    done
    fail "${#differ[@]} of ${#products[@]} files differ between the two builds"
fi
echo "   all ${#products[@]} files are the same in both builds" >&2
