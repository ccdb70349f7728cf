#!/usr/bin/env bash
# Installs the build into temporary prefixes (one with a space, which the
# desktop entry's Exec must quote) and checks what a desktop needs: the
# program, its desktop entry, which must validate, and its icon.
# The entry script also runs alone with absolute install folders, as some
# distributions configure them.
#   check-install.sh BUILD_FOLDER ENTRY_SCRIPT ENTRY_TEMPLATE
set -euo pipefail

build="$1"
entry_script="$2"
entry_template="$3"
base="$(mktemp -d "${TMPDIR:-/tmp}/paneprobe-install.XXXXXX")"
trap 'rm -rf "$base"' EXIT
status=0
fail() { echo "FAIL ($prefix): $*" >&2; status=1; }

# The desktop entry names exactly one main category, so it shows in one menu.
check_categories() {
    local categories main=0 category
    categories="$(sed -n 's/^Categories=//p' "$1")"
    IFS=';' read -ra list <<<"$categories"
    for category in "${list[@]}"; do
        case "$category" in
        AudioVideo | Audio | Video | Development | Education | Game | Graphics | Network | Office | \
            Science | Settings | System | Utility) main=$((main + 1)) ;;
        esac
    done
    ((main == 1)) || fail "Categories=$categories names $main main categories"
}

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
    check_categories "$entry"
    for line in "Icon=com.kelpforge.Paneprobe" "StartupWMClass=Paneprobe" "Name=Paneprobe"; do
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

# Absolute bin, data and bundle folders: used as they are, never under the
# prefix, also when staged under DESTDIR.
prefix="$base/unused prefix"
stage="$base/stage"
absolute="$base/usr"
bundle="$absolute/lib/paneprobe/Paneprobe.app"
mkdir -p "$stage$bundle/Contents/MacOS"
printf '#!/bin/sh\n' >"$stage$bundle/Contents/MacOS/Paneprobe"
chmod +x "$stage$bundle/Contents/MacOS/Paneprobe"
if DESTDIR="$stage" cmake -DCMAKE_INSTALL_PREFIX="$prefix" -DPANEPROBE_ENTRY_TEMPLATE="$entry_template" \
    -DPANEPROBE_ENTRY_OUTPUT="$base/entry/com.kelpforge.Paneprobe.desktop" -DPANEPROBE_BINDIR="$absolute/bin" \
    -DPANEPROBE_DATADIR="$absolute/share" -DPANEPROBE_BUNDLEDIR="$bundle" -P "$entry_script" \
    >"$base/install.log" 2>&1; then
    entry="$stage$absolute/share/applications/com.kelpforge.Paneprobe.desktop"
    if [[ -f "$entry" ]]; then
        desktop-file-validate "$entry" >&2 || fail "the desktop entry does not validate"
        exec_line="$(sed -n 's/^Exec=//p' "$entry")"
        [[ "$exec_line" == "$absolute/bin/paneprobe" ]] || fail "Exec is $exec_line"
    else
        fail "no desktop entry in the absolute data folder"
    fi
    real="$(readlink -f "$stage$absolute/bin/paneprobe" || true)"
    [[ "$real" == "$stage$bundle/Contents/MacOS/Paneprobe" ]] || fail "bin/paneprobe leads to $real"
    [[ ! -e "$prefix" && ! -e "$stage$prefix" ]] || fail "something was installed under the prefix"
else
    cat "$base/install.log" >&2
    fail "the entry script failed"
fi
exit "$status"
