# A virtual X display of a run's own, for Wine's windows; sourced, under
# set -e too. Xvfb chooses a free number itself (-displayfd), so runs side by
# side never take one display twice.
xvfb_pid=

start_display() { # start_display SCRATCH_FOLDER: sets DISPLAY
    local number_file=$1/display n
    : >"$number_file"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 300); do
        n=$(grep -x '[0-9][0-9]*' "$number_file" || true)
        if [ -n "$n" ] && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
            export DISPLAY=":$n"
            return 0
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "no X display could be started" >&2
    stop_display
    exit 1
}

stop_display() {
    [ -n "$xvfb_pid" ] || return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
}
