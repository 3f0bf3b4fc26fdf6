# Installs the Debian packages given as arguments that are not installed yet.
# Sourced by the other scripts; runs apt-get update once, and only when something is missing.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}" >&2
    if [ -z "${ZARN_APT_UPDATED:-}" ]; then
        $sudo apt-get update -q >&2
        export ZARN_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}" >&2
}

# What every build of the Linux program needs.
ZARN_BUILD_PACKAGES=(cmake ninja-build g++ libgtest-dev libgmock-dev libxxhash-dev zlib1g-dev xxhash
    librsvg2-bin)

# What the Linux program's windows need to build (GTK 4) and their tests to run (an X
# server of their own); the tests that send real input need XTEST, a window manager and
# xprop to see it start.
ZARN_WINDOW_PACKAGES=(libgtk-4-dev pkgconf xvfb libxtst-dev openbox x11-utils)
