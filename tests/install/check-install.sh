#!/usr/bin/env bash
# Installs the build into temporary prefixes (one with a space, which the
# desktop entry's Exec must quote) and checks what a desktop needs: the
# program, its desktop entry, which must validate, and its icon.
#   check-install.sh BUILD_FOLDER
set -euo pipefail

build="$1"
base="$(mktemp -d "${TMPDIR:-/tmp}/paneprobe-install.XXXXXX")"
trap 'rm -rf "$base"' EXIT
status=0
fail() { echo "FAIL ($prefix): $*" >&2; status=1; }

for prefix in "$base/plain" "$base/with space"; do
    cmake --install "$build" --prefix "$prefix" >"$base/install.log" 2>&1 || {
        cat "$base/install.log" >&2
        fail "cmake --install failed"
        continue
    }
    entry="$prefix/share/applications/com.kelpforge.Paneprobe.desktop"
    icon="$prefix/share/icons/hicolor/scalable/apps/com.kelpforge.Paneprobe.svg"
    program="$prefix/bin/paneprobe"

    [[ -f "$entry" ]] || { fail "no desktop entry"; continue; }
    desktop-file-validate "$entry" >&2 || fail "the desktop entry does not validate"
    grep -q '<svg' "$icon" 2>/dev/null || fail "no icon in the icon theme"

    # The entry starts the installed program and names the installed icon.
    exec_line="$(sed -n 's/^Exec=//p' "$entry")"
    case "$prefix" in
    *" "*) [[ "$exec_line" == "\"$program\"" ]] || fail "Exec is $exec_line" ;;
    *) [[ "$exec_line" == "$program" ]] || fail "Exec is $exec_line" ;;
    esac
    for line in "Icon=com.kelpforge.Paneprobe" "Categories=Utility;System;" "StartupWMClass=Paneprobe" \
        "Name=Paneprobe"; do
        grep -qxF "$line" "$entry" || fail "no line $line"
    done
    grep -q '^Comment=.' "$entry" || fail "no Comment"

    # The program runs from its bundle, which keeps its version.
    [[ -x "$program" ]] || { fail "no executable bin/paneprobe"; continue; }
    real="$(readlink -f "$program")"
    [[ "$real" == */Paneprobe.app/Contents/MacOS/Paneprobe ]] || fail "bin/paneprobe leads to $real"
    grep -q '<key>CFBundleShortVersionString</key>' "$(dirname "$real")/../Info.plist" 2>/dev/null ||
        fail "no Info.plist beside the installed executable"
done
exit "$status"
