# shellcheck shell=bash
# Sourced by the end-to-end scripts that need an X server.
#
# start_xvfb DIR WIDTH HEIGHT: starts a private Xvfb server of WIDTHxHEIGHT
# pixels on a free display number, with a cookie of its own in DIR/Xauthority
# and its log in DIR/xvfb.log. Sets xvfb_pid and exports DISPLAY and XAUTHORITY
# for it. Returns 1, with the log on standard output, when no server started.
# Servers started side by side may try the same number; the one that loses
# the lock ends, and its caller moves on to the next number. The server never
# resets when its last client leaves (-noreset): a busy machine may take long
# enough over a reset that the next client, such as the program a script
# starts right after the check here, finds no server to connect to.
start_xvfb() {
    local dir=$1 width=$2 height=$3 cookie n i
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    export XAUTHORITY=$dir/Xauthority
    n=$((90 + RANDOM % 400))
    for _ in $(seq 40); do
        n=$((n + 1))
        if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
            continue
        fi
        : >"$XAUTHORITY"
        xauth -q -f "$XAUTHORITY" add ":$n" . "$cookie"
        Xvfb ":$n" -auth "$XAUTHORITY" -nolisten tcp -noreset -screen 0 "${width}x${height}x24" \
            >"$dir/xvfb.log" 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$n"
        for i in $(seq 100); do
            kill -0 "$xvfb_pid" 2>/dev/null || break
            xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
            sleep 0.05
        done
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
    done
    cat "$dir/xvfb.log"
    return 1
}

# stop_xvfb: ends the server start_xvfb started, if any.
stop_xvfb() {
    if [ -n "${xvfb_pid:-}" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
    fi
}
