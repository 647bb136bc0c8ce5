#!/usr/bin/env bash
# scripts/install-deps against stand-ins for dpkg-query, apt-get, sudo and id
# first on PATH: it must install exactly the packages dpkg reports missing,
# for each package set, and say what failed when a step fails. The real tools
# are never called.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/install-deps-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# dpkg-query -W -f=FORMAT PKG...: installed packages get their status line,
# those in $FAKE_MISSING none (and a word on stderr), and the exit status is
# dpkg's: 1 when any is not installed. $FAKE_HALF names a package that is
# known but removed, whose status line says so.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
echo "dpkg-query $*" >>"$FAKE_LOG"
shift 2
rc=0
for p in "$@"; do
  if [[ " $FAKE_MISSING " == *" $p "* ]]; then
    echo "dpkg-query: no packages found matching $p" >&2; rc=1
  elif [[ " ${FAKE_HALF:-} " == *" $p "* ]]; then
    echo "$p:amd64 deinstall ok config-files"; rc=1
  else
    echo "$p:amd64 install ok installed"
  fi
done
exit $rc
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_LOG"
if [ "$1" = install ] && [ -n "${FAKE_APT_FAIL:-}" ]; then echo "E: Unable to locate package" >&2; exit 100; fi
exit 0
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo $*" >>"$FAKE_LOG"
exec "$@"
STUB
cat >"$work/bin/id" <<'STUB'
#!/usr/bin/env bash
if [ "$1" = -u ]; then echo "${FAKE_UID:-0}"; else exec /usr/bin/id "$@"; fi
STUB
chmod +x "$work/bin/"*

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run NAME EXPECTED-INSTALL EXPECTED-RC [ARG]: runs install-deps with the
# environment already set; EXPECTED-INSTALL is the sorted package list apt-get
# install must get ("" for no install at all).
run() {
  local name=$1 want=$2 want_rc=$3; shift 3
  : >"$work/log"
  local rc=0
  FAKE_LOG="$work/log" PATH="$work/bin:$PATH" "$root/scripts/install-deps" "$@" >"$work/out" 2>"$work/err" || rc=$?
  if [ "$rc" != "$want_rc" ]; then
    fail "$name: exit $rc, want $want_rc; stderr: $(cat "$work/err")"
  fi
  local got
  got=$(sed -n 's/^apt-get install -y -qq --no-install-recommends //p' "$work/log" | tr ' ' '\n' | sed '/^$/d' | sort | tr '\n' ' ')
  if [ "$got" != "$want" ]; then fail "$name: apt-get install got '$got', want '$want'"; fi
  if [ -z "$want" ] && grep -q '^apt-get' "$work/log"; then fail "$name: apt-get called with nothing missing"; fi
}

export FAKE_UID=0
export VORN_SKIP_WINDOWS=0
# cmake is in both sets: asked for once.
export FAKE_MISSING="ccache libcurl4-openssl-dev wine cmake"
run linux "ccache cmake libcurl4-openssl-dev " 0 linux
run windows "cmake wine " 0 windows
run default "ccache cmake libcurl4-openssl-dev wine " 0
VORN_SKIP_WINDOWS=1 run "default without Windows" "ccache cmake libcurl4-openssl-dev " 0

# A package dpkg knows only as removed counts as missing.
FAKE_MISSING="" FAKE_HALF="valgrind" run "removed package" "valgrind " 0 linux

# Nothing missing: no apt-get at all.
FAKE_MISSING="" run "nothing missing" "" 0

# Not root: through sudo.
FAKE_UID=1000 FAKE_MISSING="ccache" run "through sudo" "ccache " 0 linux
grep -q '^sudo apt-get install' "$work/log" || fail "through sudo: apt-get install was not run through sudo"

# A failing install ends non-zero and says what failed.
FAKE_APT_FAIL=1 FAKE_MISSING="ccache" run "failing install" "ccache " 100 linux
grep -q 'install-deps: .*apt-get install.* failed with exit status 100' "$work/err" ||
  fail "failing install: no word of what failed: $(cat "$work/err")"

# A wrong argument is refused.
FAKE_MISSING="" run "usage" "" 2 macos

if [ $failures -ne 0 ]; then exit 1; fi
echo "install-deps: all cases passed"
