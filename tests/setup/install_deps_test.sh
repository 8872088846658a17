#!/usr/bin/env bash
# scripts/install-deps as on a machine that never saw some of its packages,
# with stand-ins for dpkg-query, apt-get and sudo (and, for a user who has no
# sudo, id) on PATH that answer as the real ones do. Every machine that runs this suite already has the packages,
# so only this shows whether the first set-up command works.
set -euo pipefail
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
mkdir "$fake/bin" "$fake/status"
# A copy in a tree of its own: the look it remembers goes to that tree's build/.
mkdir -p "$fake/tree/scripts"
cp "$1" "$fake/tree/scripts/install-deps"
install_deps=$fake/tree/scripts/install-deps
touch "$fake/apt.log"

# Each package's status lives in status/NAME; a package with no file is
# installed, one named in never-seen is unknown to dpkg.
cat >"$fake/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>"$FAKE/dpkg-query.log"
status=0
for arg in "$@"; do
  case $arg in -W | -f=*) continue ;; esac
  if grep -qxF "$arg" "$FAKE/never-seen"; then
    echo "dpkg-query: no packages found matching $arg" >&2
    status=1
  elif [ -f "$FAKE/status/$arg" ]; then
    echo "$arg $(cat "$FAKE/status/$arg")"
  else
    echo "$arg install ok installed"
  fi
done
exit $status
FAKE

# Records each call; update fails on the lists' lock while locked-updates
# counts down; check fails at once on the package database's lock with no
# time-out while locked-database exists, and with one stands for the wait, at
# whose end the other manager has finished its upgrade; install installs.
cat >"$fake/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>"$FAKE/apt.log"
args=()
while [ $# -gt 0 ]; do
  case $1 in -o) shift 2 ;; -*) shift ;; *) args+=("$1"); shift ;; esac
done
case ${args[0]} in
  update)
    locked=$(cat "$FAKE/locked-updates" 2>/dev/null || echo 0)
    if [ "$locked" -gt 0 ]; then
      echo $((locked - 1)) >"$FAKE/locked-updates"
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
      exit 100
    fi ;;
  check)
    if [ -f "$FAKE/locked-database" ]; then
      if grep -q 'Timeout=0' <<<"$*"; then
        echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
        exit 100
      fi
      rm "$FAKE/locked-database"
    fi
    grep -lx 'install ok unpacked' "$FAKE"/status/* 2>/dev/null | while read -r f; do
      echo 'install ok installed' >"$f"
    done ;;
  install)
    for p in "${args[@]:1}"; do
      rm -f "$FAKE/status/$p"
      sed -i "/^$p\$/d" "$FAKE/never-seen"
    done ;;
esac
FAKE
printf '#!/bin/sh\nexec "$@"\n' >"$fake/bin/sudo"
chmod +x "$fake/bin/"*
export FAKE=$fake PATH="$fake/bin:$PATH"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A fresh machine: three packages never seen (one of them only another
# package's recommendation, which an install without recommendations leaves
# out: the window tests' xwininfo; one the Wayland platform plugin, which the
# toolkit's packages do not bring), one removed with its configuration kept,
# one caught mid-upgrade by another package manager that also holds the
# lists' lock for the first update and then the package database's.
printf '%s\n' qt6-base-dev qt6-wayland x11-utils >"$fake/never-seen"
echo 'deinstall ok config-files' >"$fake/status/libplist-dev"
echo 'install ok unpacked' >"$fake/status/xvfb"
echo 1 >"$fake/locked-updates"
touch "$fake/locked-database"

# As a user who is not root, on a machine without sudo (a Debian installed
# with a root password): nothing tried, what is missing and the command that
# installs it as root said instead, and nothing remembered.
mkdir "$fake/no-sudo"
for tool in bash dirname mkdir touch grep sleep cat; do ln -s "$(command -v "$tool")" "$fake/no-sudo/$tool"; done
ln -s "$fake/bin/dpkg-query" "$fake/bin/apt-get" "$fake/no-sudo/"
printf '#!/bin/sh\necho 1000\n' >"$fake/no-sudo/id"
chmod +x "$fake/no-sudo/id"
status=0
PATH=$fake/no-sudo "$install_deps" >"$fake/out" 2>"$fake/err" || status=$?
[ "$status" -eq 1 ] || fail "exit status $status without sudo"
missing='qt6-base-dev qt6-wayland libplist-dev xvfb x11-utils'
printf -v told '%s\n' "Missing packages: $missing" \
  "Installing them needs root, and there is no sudo here; as root (su asks for root's password):" \
  "  su -c 'apt-get update && apt-get install --no-install-recommends $missing'" \
  "then start again (or install sudo and join its group: the next start uses it)."
[ "$(cat "$fake/err")"$'\n' = "$told" ] || fail "without sudo, said: $(cat "$fake/err")"
[ ! -s "$fake/apt.log" ] || fail "apt-get called without sudo: $(cat "$fake/apt.log")"
[ ! -e "$fake/tree/build" ] || fail "remembered a look that found packages missing"

# With root or sudo: the packages installed.
if "$install_deps" >"$fake/out" 2>"$fake/err"; then :; else fail "exit status $? on a fresh machine: $(cat "$fake/err")"; fi
grep -qxF 'Installing: qt6-base-dev qt6-wayland libplist-dev x11-utils' "$fake/err" ||
  fail "did not say what it installs: $(cat "$fake/err")"
[ "$(grep -c 'Waiting for another package manager' "$fake/err")" -eq 1 ] || fail "the wait for the lock was not said once"
installs=$(grep -E '(^| )install ' "$fake/apt.log" || true)
[ "$(wc -l <<<"$installs")" -eq 1 ] || fail "expected one install, got: $installs"
[ "${installs##* --no-upgrade }" = "qt6-base-dev qt6-wayland libplist-dev x11-utils" ] ||
  fail "installed other than what was missing: $installs"
[ "$(grep -c ' update ' "$fake/apt.log")" -eq 2 ] || fail "update not tried again after the lock: $(cat "$fake/apt.log")"
grep -q 'DPkg::Lock::Timeout=[1-9]' <<<"$installs" || fail "install does not wait for the package database's lock"
[ ! -f "$fake/locked-database" ] || fail "did not wait for the package database's lock"

# Everything present now: one question to the package database for the
# whole list (no process per package), nothing asked of apt-get, nothing said.
: >"$fake/apt.log"
: >"$fake/dpkg-query.log"
if "$install_deps" >"$fake/out" 2>"$fake/err"; then :; else fail "exit status $? with everything installed"; fi
[ ! -s "$fake/apt.log" ] || fail "apt-get called with everything installed: $(cat "$fake/apt.log")"
[ ! -s "$fake/err" ] || fail "said something with everything installed: $(cat "$fake/err")"
[ "$(wc -l <"$fake/dpkg-query.log")" -eq 1 ] || fail "package database asked more than once: $(cat "$fake/dpkg-query.log")"
grep -q ' qt6-base-dev .* python3-pyatspi$' "$fake/dpkg-query.log" || fail "not asked about the whole list at once: $(cat "$fake/dpkg-query.log")"

# Asked again with nothing changed: the look above is remembered and the
# package database is not asked; a changed list asks it again.
: >"$fake/dpkg-query.log"
"$install_deps" >/dev/null 2>&1 || fail "exit status $? on a second run"
[ ! -s "$fake/dpkg-query.log" ] || fail "package database asked again with nothing changed"
touch "$install_deps"
"$install_deps" >/dev/null 2>&1 || fail "exit status $? after the list changed"
[ "$(wc -l <"$fake/dpkg-query.log")" -eq 1 ] || fail "package database not asked after the list changed"

[ "$failures" -eq 0 ] && echo "install-deps: 4 cases passed"
exit $((failures > 0))
