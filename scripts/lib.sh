# Shared helpers of the scripts; sourced, not run.

repo_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

# The unprivileged user that runs Paneprobe and its tests when a script runs
# as root: Paneprobe refuses to act on root's processes.
TEST_USER=paneprobe-test

# Installs the Debian packages of the given lists that are missing, through
# apt-get: as root, else through sudo.
#   ensure_packages LIST...
ensure_packages() {
    local list missing=() pkg
    for list in "$@"; do
        while read -r pkg; do
            [[ -z "$pkg" || "$pkg" == \#* ]] && continue
            dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
        done <"$list"
    done
    ((${#missing[@]} == 0)) && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if ((EUID != 0)); then
        command -v sudo >/dev/null || {
            echo "Missing packages and no sudo: install them as root (apt-get install ${missing[*]})" >&2
            return 1
        }
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

export_ccache() {
    export CCACHE_BASEDIR="$1"
    export CCACHE_NOHASHDIR=1
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
}

# Prints the build folder of a checkout: $PANEPROBE_BUILD_DIR, else its build
# folder. As root it also creates the test user, and when that user cannot
# enter the checkout, a folder under /var/tmp is used instead.
build_folder() {
    local repo="$1"
    if [[ -n "${PANEPROBE_BUILD_DIR:-}" ]]; then
        echo "$PANEPROBE_BUILD_DIR"
        return
    fi
    if ((EUID == 0)); then
        id -u "$TEST_USER" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$TEST_USER"
        if ! runuser -u "$TEST_USER" -- test -x "$repo"; then
            echo "/var/tmp/paneprobe-build-$(echo -n "$repo" | md5sum | cut -c1-12)"
            return
        fi
    fi
    echo "$repo/build"
}

# Runs a command as the test user when root, else as is. The build folder
# must belong to the test user for the run (see scripts/test).
as_test_user() {
    if ((EUID == 0)); then
        runuser -u "$TEST_USER" -- env -u XDG_RUNTIME_DIR HOME="$(getent passwd "$TEST_USER" | cut -d: -f6)" "$@"
    else
        "$@"
    fi
}

# Configures a build folder of a checkout with warnings as errors and the
# tests; further arguments go to cmake (another compiler, the fuzz or
# sanitizer options, -DPANEPROBE_TESTS=OFF for the program alone).
#   configure_build REPO BUILD [CMAKE_ARG...]
configure_build() {
    local repo="$1" build="$2"
    shift 2
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DPANEPROBE_WERROR=ON -DPANEPROBE_TESTS=ON "$@" >/dev/null
}
