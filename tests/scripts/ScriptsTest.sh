#!/usr/bin/env bash
# Checks scripts/run, scripts/test and scripts/xsession against stand-ins for
# cmake, ctest, clang++, Xvfb, openbox and the X tools on the PATH, so nothing
# is built, installed or tested and no server starts.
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

# Stand-ins for a session that becomes ready: Xvfb reports display 97,
# openbox owns the selection and frames the probe (client 5 in frame 0x2),
# and the frame goes once the probe is stopped.
ready_session() {
    local dir="$1" bin="$1/bin"
    stub "$bin" Xvfb 'echo 97 >&3; exec sleep 60'
    stub "$bin" openbox 'exec sleep 60'
    stub "$bin" xmessage "trap 'touch \"$dir/probe-gone\"; exit 0' TERM; sleep 60 & wait"
    stub "$bin" xdotool 'echo 5'
    stub "$bin" xprop 'if [[ "$1" == -root ]]; then
    echo "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x1"
else
    printf "WM_STATE(WM_STATE):\n\t\twindow state: Normal\n_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 1\n"
fi'
    stub "$bin" xwininfo "case \"\$*\" in
-root) echo 'xwininfo: Window id: 0x1 (the root window) (has no name)' ;;
'-id 5 -children') echo '  Parent window id: 0x2 (has no name)' ;;
'-id 0x2') [[ ! -e \"$dir/probe-gone\" ]] ;;
*) exit 1 ;;
esac"
}

# The command runs, with its status, only after the probe was framed and its
# frame is gone.
xsession_runs_after_probe() {
    local dir="$WORK/ready"
    ready_session "$dir"
    local status=0
    PATH="$dir/bin:$PATH" TMPDIR="$WORK" bash "$SCRIPTS/xsession" \
        bash -c "[[ -e '$dir/probe-gone' && \$DISPLAY == :97 ]] && exit 7" >"$dir/output" 2>&1 || status=$?
    ((status == 7)) || fail "ready session: status $status, not the command's 7: $(cat "$dir/output")"
}

# twm announces itself in no way: its framed probe alone makes the session
# ready, and it reads the configuration the session wrote for it. An unknown
# window manager stops the session.
xsession_runs_twm() {
    local dir="$WORK/twm"
    ready_session "$dir"
    stub "$dir/bin" openbox 'exit 1'
    stub "$dir/bin" twm '[[ "$1" == -f ]] && grep -q RandomPlacement "$2" && exec sleep 60; exit 1'
    stub "$dir/bin" xprop '[[ "$1" == -root ]] && exit 1
printf "WM_STATE(WM_STATE):\n\t\twindow state: Normal\n"'
    local status=0
    PANEPROBE_WM=twm PATH="$dir/bin:$PATH" TMPDIR="$WORK" bash "$SCRIPTS/xsession" \
        bash -c "[[ -e '$dir/probe-gone' ]] && exit 7" >"$dir/output" 2>&1 || status=$?
    ((status == 7)) || fail "twm session: status $status, not the command's 7: $(cat "$dir/output")"
    local output
    status=0
    output="$(PANEPROBE_WM=fvwm PATH="$dir/bin:$PATH" TMPDIR="$WORK" bash "$SCRIPTS/xsession" \
        touch "$dir/ran" 2>&1)" || status=$?
    ((status != 0)) && [[ ! -e "$dir/ran" ]] || fail "unknown window manager: xsession went on"
    [[ "$output" == *"PANEPROBE_WM must be openbox, twm or mwm"* ]] ||
        fail "unknown window manager: no reason in: $output"
}

# A window manager that never handles SIGTERM (mwm can deadlock in its
# handler) is killed: the session ends with the command's status.
xsession_ends_beside_a_stuck_wm() {
    local dir="$WORK/stuck-wm"
    ready_session "$dir"
    stub "$dir/bin" openbox "trap '' TERM; exec sleep 60"
    local status=0 start=$SECONDS
    PATH="$dir/bin:$PATH" TMPDIR="$WORK" timeout 40 bash "$SCRIPTS/xsession" \
        bash -c 'exit 7' >"$dir/output" 2>&1 || status=$?
    ((status == 7)) || fail "stuck window manager: status $status, not the command's 7: $(cat "$dir/output")"
    ((SECONDS - start < 30)) || fail "stuck window manager: the session took $((SECONDS - start)) s to end"
}

# scripts/xsession must stop with the log of what failed and never run the
# command. Arguments: case name, expected words of the message, then stand-ins
# that replace the ready ones, as NAME=BODY.
xsession_fails() {
    local name="$1" expected="$2" dir="$WORK/$1"
    shift 2
    ready_session "$dir"
    local override
    for override in "$@"; do stub "$dir/bin" "${override%%=*}" "${override#*=}"; done
    local output status
    output="$(PATH="$dir/bin:$PATH" TMPDIR="$WORK" bash "$SCRIPTS/xsession" touch "$dir/ran" 2>&1)"
    status=$?
    ((status != 0)) || fail "$name: xsession went on (status 0)"
    [[ ! -e "$dir/ran" ]] || fail "$name: xsession ran the command"
    [[ "$output" == *"$expected"* ]] || fail "$name: no '$expected' in: $output"
}

# A checkout for scripts/test whose tools are all stand-ins: packages count as
# installed, cmake builds a fuzz target in the fuzz build, ctest passes and
# prints what CTEST_SAYS holds. Only the system tools scripts/test needs are
# linked in, so no real compiler is found. Arguments: the case's folder, then
# stand-ins that replace these, as NAME=BODY.
ci_checkout() {
    local dir="$1" bin="$1/bin" tool
    shift
    mkdir -p "$dir/repo/scripts" "$dir/system"
    cp "$SCRIPTS/test" "$SCRIPTS/lib.sh" "$SCRIPTS/packages.txt" "$SCRIPTS/test-packages.txt" "$dir/repo/scripts/"
    stub "$dir/repo/scripts" format 'exit 0'
    : >"$dir/repo/scripts/lsan.supp"
    for tool in bash cat dirname basename mktemp rm mkdir chmod tee sed awk paste tail nproc id cp grep; do
        ln -sf "$(command -v "$tool")" "$dir/system/$tool"
    done
    stub "$bin" dpkg-query 'echo "install ok installed"'
    stub "$bin" clang++ 'exit 0'
    stub "$bin" cmake "echo \"\$*\" >>'$dir/cmake.log'
[[ \"\$3\" == -B ]] && mkdir -p \"\$4\"
if [[ \"\$1\" == --build && \"\$2\" == *-fuzz ]]; then
    mkdir -p \"\$2/fuzz\"
    printf '#!/bin/sh\\nexit 0\\n' >\"\$2/fuzz/fuzz_demo\"
    chmod +x \"\$2/fuzz/fuzz_demo\"
fi"
    stub "$bin" ctest "echo \"\$*\" >>'$dir/ctest.log'
echo '100% tests passed, 0 tests failed out of 3'
[[ -e '$dir/ctest-says' ]] && cat '$dir/ctest-says'
exit 0"
    local override
    for override in "$@"; do
        rm -f "$bin/${override%%=*}"
        [[ "${override#*=}" == "" ]] || stub "$bin" "${override%%=*}" "${override#*=}"
    done
}

# Runs scripts/test of a case's checkout; prints its output, returns its status.
run_ci() {
    local dir="$1"
    PATH="$dir/bin:$dir/system" PANEPROBE_BUILD_DIR="$dir/build" PANEPROBE_JOBS=1 TMPDIR="$WORK" \
        "$dir/system/bash" "$dir/repo/scripts/test" 2>&1
}

# A clean run passes and says that nothing was skipped; every CTest run fails
# when its filter selects no test.
ci_passes() {
    local dir="$WORK/ci-passes" output
    ci_checkout "$dir"
    output="$(run_ci "$dir")" || fail "ci-passes: scripts/test failed: $output"
    [[ "$(tail -1 <<<"$output")" == "All tests passed. Skipped: none." ]] ||
        fail "ci-passes: last line is not the verdict: $output"
    [[ "$output" == *"Fuzzing fuzz_demo"* ]] || fail "ci-passes: nothing was fuzzed: $output"
    local runs
    runs="$(grep -c . "$dir/ctest.log")"
    ((runs == 2)) || fail "ci-passes: $runs CTest runs, not the suite's and the sanitizers': $(cat "$dir/ctest.log")"
    if grep -v -- '--no-tests=error' "$dir/ctest.log" >/dev/null; then
        fail "ci-passes: a CTest run passes with no tests: $(cat "$dir/ctest.log")"
    fi
}

# Tests that CTest skipped are named in the last line.
ci_names_skipped() {
    local dir="$WORK/ci-skipped" output
    ci_checkout "$dir"
    printf 'The following tests did not run:\n\t 12 - diagnostics_LaunchModes (Skipped)\n\t 40 - shell_walk (Disabled)\n' \
        >"$dir/ctest-says"
    output="$(run_ci "$dir")" || fail "ci-skipped: scripts/test failed: $output"
    [[ "$(tail -1 <<<"$output")" == \
        "All tests passed. Skipped: diagnostics_LaunchModes (Skipped), shell_walk (Disabled)." ]] ||
        fail "ci-skipped: skipped tests not named in the last line: $output"
}

# scripts/test must fail with the reason and never say that all passed.
# Arguments: case name, expected words of the message, then stand-ins that
# replace the working ones (NAME= removes one).
ci_fails() {
    local name="$1" expected="$2" dir="$WORK/$1"
    shift 2
    ci_checkout "$dir" "$@"
    local output status=0
    output="$(run_ci "$dir")" || status=$?
    ((status != 0)) || fail "$name: scripts/test passed: $output"
    [[ "$output" != *"All tests passed"* ]] || fail "$name: scripts/test says all passed: $output"
    [[ "$output" == *"$expected"* ]] || fail "$name: no '$expected' in: $output"
}

run_uses_jobs
ci_passes &
ci_names_skipped &
ci_fails ci-no-clang 'clang++ is missing' 'clang++=' &
ci_fails ci-no-fuzz-target 'made no fuzz target' "cmake=exit 0" &
ci_fails ci-tests-fail 'tests failed' "ctest=echo 'tests failed'; exit 8" &
xsession_runs_after_probe &
xsession_runs_twm &
xsession_ends_beside_a_stuck_wm &
xsession_fails silent-xvfb $'did not report a display within 20 s:\nxvfb: stuck' \
    'Xvfb=echo "xvfb: stuck"; exec sleep 60' &
xsession_fails dead-xvfb $'Xvfb exited before it was ready:\nxvfb: cannot open' \
    'Xvfb=echo "xvfb: cannot open"; exit 1' &
xsession_fails silent-wm $'openbox did not become ready within 20 s:\nopenbox: waiting' \
    'openbox=echo "openbox: waiting"; exec sleep 60' 'xprop=exit 1' &
xsession_fails dead-wm $'openbox exited before it was ready:\nopenbox: another window manager' \
    'openbox=echo "openbox: another window manager"; exit 1' 'xprop=exit 1' &
xsession_fails unframed-probe $'openbox did not frame a window within 20 s:\nopenbox: busy' \
    'openbox=echo "openbox: busy"; exec sleep 60' \
    'xprop=[[ "$1" == -root ]] && echo "window id # 0x1" || printf "\t\twindow state: Withdrawn\n"' &
xsession_fails dead-probe $'the probe window exited before openbox framed it:\nxmessage: no font' \
    'xmessage=echo "xmessage: no font"; exit 1' 'xdotool=exit 1' &
xsession_fails kept-frame $'openbox kept the probe\'s frame for 20 s:\nopenbox: stuck' \
    'openbox=echo "openbox: stuck"; exec sleep 60' 'xwininfo=[[ "$*" == -root ]] && echo "Window id: 0x1"; [[ "$*" == "-id 5 -children" ]] && echo "Parent window id: 0x2"; exit 0' &
wait
if compgen -G "$WORK/failed.*" >/dev/null; then
    exit 1
fi
echo "scripts: all cases passed"
