#!/usr/bin/env bash
# Checks scripts/run and scripts/xsession against stand-ins for cmake, Xvfb and
# openbox on the PATH, so nothing is built and no server starts.
#   ScriptsTest.sh SCRIPTS_FOLDER
set -uo pipefail
SCRIPTS="$1"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/paneprobe-scripts.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
# Cases run side by side, so each failure leaves a file behind.
fail() {
    echo "FAIL: $*" >&2
    mktemp "$WORK/failed.XXXXXX" >/dev/null
}

# A folder of stand-ins: stub NAME BODY writes an executable NAME.
stub() {
    local folder="$1" name="$2" body="$3"
    mkdir -p "$folder"
    printf '#!/usr/bin/env bash\n%s\n' "$body" >"$folder/$name"
    chmod +x "$folder/$name"
}

# scripts/run with a display builds with at most PANEPROBE_JOBS jobs.
run_uses_jobs() {
    local bin="$WORK/run/bin" build="$WORK/run/build"
    stub "$bin" cmake "echo \"\$*\" >>'$WORK/run/cmake.log'"
    stub "$build/app/Paneprobe.app/Contents/MacOS" Paneprobe "echo started \"\$*\""
    local output
    output="$(PATH="$bin:$PATH" DISPLAY=:0 PANEPROBE_JOBS=3 PANEPROBE_BUILD_DIR="$build" \
        bash "$SCRIPTS/run" --flag 2>&1)" || fail "scripts/run failed: $output"
    grep -q -- '--build .* -j 3 ' "$WORK/run/cmake.log" ||
        fail "scripts/run ignored PANEPROBE_JOBS: $(cat "$WORK/run/cmake.log")"
    [[ "$output" == *"started --flag"* ]] || fail "scripts/run did not start the program: $output"
}

# scripts/xsession with stand-in servers must stop with their log and never
# run the command. Arguments: case name, Xvfb body, openbox body, expected
# words of the message.
xsession_fails() {
    local name="$1" xvfb="$2" openbox="$3" expected="$4"
    local bin="$WORK/$name/bin" ran="$WORK/$name/ran"
    stub "$bin" Xvfb "$xvfb"
    stub "$bin" openbox "$openbox"
    stub "$bin" xprop "exit 1"
    local output status
    output="$(PATH="$bin:$PATH" TMPDIR="$WORK" bash "$SCRIPTS/xsession" touch "$ran" 2>&1)"
    status=$?
    ((status != 0)) || fail "$name: xsession went on (status 0)"
    [[ ! -e "$ran" ]] || fail "$name: xsession ran the command"
    [[ "$output" == *"$expected"* ]] || fail "$name: no '$expected' in: $output"
}

run_uses_jobs
xsession_fails silent-xvfb 'echo "xvfb: stuck"; exec sleep 60' : \
    $'did not report a display within 20 s:\nxvfb: stuck' &
xsession_fails dead-xvfb 'echo "xvfb: cannot open"; exit 1' : \
    $'Xvfb exited before it was ready:\nxvfb: cannot open' &
xsession_fails silent-wm 'echo 97 >&3; exec sleep 60' 'echo "openbox: waiting"; exec sleep 60' \
    $'openbox did not become ready within 20 s:\nopenbox: waiting' &
xsession_fails dead-wm 'echo 97 >&3; exec sleep 60' 'echo "openbox: another window manager"; exit 1' \
    $'openbox exited before it was ready:\nopenbox: another window manager' &
wait
if compgen -G "$WORK/failed.*" >/dev/null; then
    exit 1
fi
echo "scripts: all cases passed"
