#!/usr/bin/env bash
# scripts/run in a copy of the tree whose set-up steps and window are
# stand-ins, with a stand-in xvfb-run: the order of the steps, without a
# display, with one and with one that cannot be reached, with the virtual X
# server installed and without it, and a failed build.
set -euo pipefail
run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LOG=$work/log XSTARTED=$work/x-started

# Only these tools are on PATH: xvfb-run is there only once installed.
mkdir -p "$work/bin"
for tool in bash sh env dirname cat grep sleep touch rm cp seq find mkdir mv; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
cat >"$work/xvfb-run" <<'FAKE'
#!/usr/bin/env bash
# Drops its options as the real one reads them, then runs the command on a display.
while [ $# -gt 0 ]; do case $1 in -a) shift ;; -s) shift 2 ;; *) break ;; esac; done
echo "x server" >>"$LOG"
touch "$XSTARTED"
DISPLAY=:5 XAUTHORITY=/tmp/auth "$@"
FAKE
chmod +x "$work/xvfb-run"
printf '#!/bin/sh\n' >"$work/xauth"
# Display :1 answers; any other does not (left from an ended session).
printf '#!/bin/sh\n[ "$DISPLAY" = :1 ]\n' >"$work/xdpyinfo"
chmod +x "$work/xauth" "$work/xdpyinfo"

# A tree with scripts/run and stand-ins for what it calls. Told to, the
# package check and the build wait for the virtual X server (up to a
# ceiling, against a hang): they run side by side with it.
tree() {
  rm -rf "$work/tree" "$LOG" "$XSTARTED"
  mkdir -p "$work/tree/scripts" "$work/tree/src" "$work/tree/build/src" "$work/tree/build/tools" "$work/tree/build/standin"
  touch "$work/tree/build/build.ninja"
  cp "$run" "$work/tree/scripts/run"
  cat >"$work/tree/scripts/install-deps" <<'FAKE'
#!/usr/bin/env bash
if [ -n "${STEPS_WAIT_FOR_X:-}" ]; then
  for _ in $(seq 300); do [ -f "$XSTARTED" ] && break; sleep 0.1; done
fi
echo "deps" >>"$LOG"
if [ -n "${INSTALLS_X:-}" ]; then cp "$WORK/xvfb-run" "$WORK/xauth" "$WORK/xdpyinfo" "$WORK/bin/"; fi
FAKE
  cat >"$work/tree/scripts/build" <<'FAKE'
#!/usr/bin/env bash
echo "build $*" >>"$LOG"
exit "${BUILD_STATUS:-0}"
FAKE
  cat >"$work/tree/build/src/vornacle" <<'FAKE'
#!/usr/bin/env bash
echo "window ${DISPLAY:-none} $*" >>"$LOG"
FAKE
  chmod +x "$work/tree/scripts/"* "$work/tree/build/src/vornacle"
  rm -f "$work/bin/xvfb-run" "$work/bin/xauth"
  cp "$work/xdpyinfo" "$work/bin/"
}
targets="vornacle vornacle_window vornacle-world vornacle_skylight"
run_it() { env -i PATH="$work/bin" WORK="$work" LOG="$LOG" XSTARTED="$XSTARTED" "$@" "$work/tree/scripts/run" --a b 2>"$work/err"; }
failures=0
expect() {  # name, expected log
  local got
  got=$(cat "$LOG" 2>/dev/null || true)
  if [ "$got" != "$2" ]; then
    printf 'FAIL: %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$got"
    failures=$((failures + 1))
  fi
}

tree
cp "$work/xvfb-run" "$work/xauth" "$work/bin/"
run_it STEPS_WAIT_FOR_X=1
expect "no display, the X server installed: it starts while the packages are checked and the build runs" \
  "$(printf 'x server\ndeps\nbuild %s\nwindow :5 --a b' "$targets")"

tree
run_it INSTALLS_X=1
expect "no display, no X server: installed first" \
  "$(printf 'deps\nbuild %s\nx server\nwindow :5 --a b' "$targets")"

tree
cp "$work/xvfb-run" "$work/xauth" "$work/bin/"
status=0
run_it STEPS_WAIT_FOR_X=1 BUILD_STATUS=2 || status=$?
expect "a failed build starts no window" "$(printf 'x server\ndeps\nbuild %s' "$targets")"
[ "$status" -ne 0 ] || { echo "FAIL: a failed build ended scripts/run with 0"; failures=$((failures + 1)); }

tree
run_it DISPLAY=:1
expect "a display: no X server" "$(printf 'deps\nbuild %s\nwindow :1 --a b' "$targets")"

# A display that cannot be reached: on a virtual X server instead, said so;
# where nothing can ask the X server yet, the packages come first.
stale="The X display that DISPLAY names (:77) cannot be reached: starting on a virtual X server (xvfb-run); Ctrl+C stops both."
tree
cp "$work/xvfb-run" "$work/xauth" "$work/bin/"
run_it DISPLAY=:77 STEPS_WAIT_FOR_X=1
expect "a display that cannot be reached: a virtual X server" \
  "$(printf 'x server\ndeps\nbuild %s\nwindow :5 --a b' "$targets")"
grep -qxF "$stale" "$work/err" || { echo "FAIL: the fallback was not said: $(cat "$work/err")"; failures=$((failures + 1)); }
tree
rm "$work/bin/xdpyinfo"
run_it DISPLAY=:77 INSTALLS_X=1
expect "a display that cannot be reached, nothing installed: installed first, then a virtual X server" \
  "$(printf 'deps\nbuild %s\nx server\nwindow :5 --a b' "$targets")"

# A second start, after a first one that built and whatever came between:
# straight to the window when nothing changed, checked and built again
# otherwise.
second_start() {  # name, what comes between (run in the tree), expected log
  tree
  run_it DISPLAY=:1 || true
  (cd "$work/tree" && eval "$2")
  rm -f "$LOG"
  run_it DISPLAY=:1 || true
  expect "$1" "$3"
}
again=$(printf 'deps\nbuild %s\nwindow :1 --a b' "$targets")
second_start "a second start with nothing changed: no package check, no build" ":" "window :1 --a b"
second_start "a source changed since: checked and built again" "touch src/main.cpp" "$again"
second_start "a folder of the tree changed: built again" "mkdir src/new" "$again"
second_start "the build reconfigured since: built again" "touch build/build.ninja" "$again"
second_start "the program replaced or removed since: built again" \
  "cp build/src/vornacle build/src/next && mv build/src/next build/src/vornacle" "$again"

tree
run_it DISPLAY=:1 BUILD_STATUS=2 || true
rm -f "$LOG"
run_it DISPLAY=:1
expect "a start after a failed build: built again" "$again"

[ "$failures" -eq 0 ] && echo "scripts/run: every case as expected"
exit $((failures > 0))
