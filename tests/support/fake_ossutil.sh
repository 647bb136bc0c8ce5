#!/bin/sh
# A stand-in for the object-storage tool ossutil. Beside itself it writes what
# it was started with: `argv` (one argument a line), `cwd` (its working
# directory) and `env` (its environment). Then it prints "a", CR LF, "b" on
# standard output and "err1" on standard error, and ends with the status
# FAKE_OSSUTIL_EXIT (0 when unset). FAKE_OSSUTIL_BIG_LINE=1 puts a line of
# 1.5 MiB on standard output before "a"; FAKE_OSSUTIL_HOSTILE=1 a line that
# would retitle the terminal, clear it, return the cursor and flip the text.
here=$(cd "$(dirname "$0")" && pwd -P)
: > "$here/argv"
for a in "$@"; do printf '%s\n' "$a" >> "$here/argv"; done
pwd -P > "$here/cwd"
env > "$here/env"
if [ "${FAKE_OSSUTIL_BIG_LINE:-}" = 1 ]; then
  head -c 1572864 /dev/zero | tr '\0' x
  printf '\n'
fi
if [ "${FAKE_OSSUTIL_HOSTILE:-}" = 1 ]; then
  printf '\033]0;PWNED\007\033[2J\rforged\342\200\256txt\tcol\n'
fi
printf 'a\r\nb\n'
printf 'err1\n' >&2
exit "${FAKE_OSSUTIL_EXIT:-0}"
