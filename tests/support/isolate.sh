#!/usr/bin/env bash
# Runs one test program in a sandbox of its own: fresh XDG folders (so its
# hives, data folder and sockets are its own), a private D-Bus session bus,
# and either the offscreen Qt platform or a private Xvfb server.
#   isolate.sh --offscreen|--xvfb PROGRAM [ARGS...]
set -u
mode=$1; shift

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/halcyte-test.XXXXXX")
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$sandbox"
}
trap cleanup EXIT

export HOME="$sandbox/home"
export XDG_CONFIG_HOME="$sandbox/config"
export XDG_DATA_HOME="$sandbox/data"
export XDG_CACHE_HOME="$sandbox/cache"
export XDG_RUNTIME_DIR="$sandbox/runtime"
export TMPDIR="$sandbox/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset HALCYTE_MACHINE_HIVE HALCYTE_SYSCTL_ROOT HALCYTE_SWITCH_CONFIG HALCYTE_SWITCH_SOCKET HALCYTE_PROVIDER_PATH SESSION_MANAGER

case "$mode" in
--offscreen)
    export QT_QPA_PLATFORM=offscreen
    unset DISPLAY WAYLAND_DISPLAY
    ;;
--xvfb)
    # -displayfd lets the server pick a free display itself, so parallel
    # tests never race for the same number.
    exec 3<> "$sandbox/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$sandbox/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$sandbox/display" ] && break
        sleep 0.05
    done
    display=$(head -n1 "$sandbox/display")
    [ -n "$display" ] || { echo "Xvfb did not start" >&2; cat "$sandbox/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$display"
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    ;;
*)
    echo "usage: isolate.sh --offscreen|--xvfb PROGRAM [ARGS...]" >&2
    exit 2
    ;;
esac

dbus-run-session -- "$@"
