#!/usr/bin/env bash
# Runs a command in an X server, a D-Bus session and a runtime folder of its
# own, so that tests which meet the accessibility bus can run side by side:
# the bus launcher keeps its socket in the runtime folder and its address on
# the X server's root window.
set -euo pipefail
runtime=$(mktemp -d "${TMPDIR:-/tmp}/vn-session-XXXXXX")
chmod 700 "$runtime"
# A socket's name holds at most 107 bytes, and TMPDIR (a clone's build
# folder) may be longer than that alone. The buses' sockets are named through
# this script's descriptor of the folder, a path of some 20 bytes that every
# process of the session reaches while the script lives, which is as long as
# the session. No other process is handed the descriptor itself.
exec {runtime_fd}<"$runtime"
short_runtime=/proc/$$/fd/$runtime_fd
cleanup() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
# The server picks a free display itself and names it once it accepts
# connections (no race between two servers starting at once); it dies with
# this script however the script ends. It does not reset when its last client
# leaves, which would drop a program connecting meanwhile.
coproc XVFB { exec setpriv --pdeathsig KILL Xvfb -displayfd 1 -noreset -screen 0 1280x1024x24 -nolisten tcp 2>"$runtime/xvfb.log" {runtime_fd}<&-; }
if ! read -r -t 120 display <&"${XVFB[0]}"; then
  echo "the X server did not start: $(cat "$runtime/xvfb.log")" >&2
  exit 1
fi
export DISPLAY=":$display" XDG_RUNTIME_DIR="$short_runtime"
# The session bus as the system's, but with its socket in the runtime folder,
# not in the shared /tmp.
cat >"$runtime/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$short_runtime</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-run-session --config-file="$runtime/bus.conf" {runtime_fd}<&- -- "$@"
