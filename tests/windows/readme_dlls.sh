#!/usr/bin/env bash
# The DLLs that the README's "Windows" section tells a user to copy are the
# ones the build put beside vorn.exe, no more and no fewer:
#   readme_dlls.sh README.md BUILD_DIR
set -euo pipefail
readme=$1
dir=$2
named=$(awk '/^## /{on = ($0 == "## Windows")} on' "$readme" | grep -o '`[^`]*\.dll`' | tr -d '`' | sort -u || true)
built=$(find "$dir" -maxdepth 1 -name '*.dll' -printf '%f\n' | sort -u)
if [ -z "$built" ] || [ "$named" != "$built" ]; then
  printf 'The README names:\n%s\n%s holds:\n%s\n' "$named" "$dir" "$built" >&2
  exit 1
fi
printf 'README and %s agree: %s\n' "$dir" "$(echo $built)"
