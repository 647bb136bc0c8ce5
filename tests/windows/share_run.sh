#!/usr/bin/env bash
# Runs one test of the Windows build with a folder of its own on the network
# share \\srv\share, which scripts/test-windows maps (Wine reads \\srv\share
# as $WINEPREFIX/dosdevices/unc/srv/share), and a drive mapped into that
# folder for its working folder, so that a file written off the share lands
# where the test sees it:
#   share_run.sh LETTER NAME PROGRAM ARGS...
# The test reads the share folder from VORN_TEST_SHARE (\\srv\share\NAME)
# and the drive from VORN_TEST_SHARE_DRIVE (LETTER:). Both go at the end.
set -euo pipefail
letter=${1,,}
name=$2
shift 2
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix}"
share=$WINEPREFIX/dosdevices/unc/srv/share
[ -d "$share" ] || { echo "share_run.sh: no share at $share (scripts/test-windows maps it)" >&2; exit 1; }
drive=$WINEPREFIX/dosdevices/$letter:
[ ! -e "$drive" ] && [ ! -L "$drive" ] || { echo "share_run.sh: drive $letter: is mapped already" >&2; exit 1; }
folder=$share/$name
rm -rf "$folder"
mkdir "$folder"
cleanup() {
  rm -f "$drive"
  rm -rf "$folder"
}
trap cleanup EXIT
ln -s "$folder" "$drive"
VORN_TEST_SHARE="\\\\srv\\share\\$name" VORN_TEST_SHARE_DRIVE="${letter^^}:" "$@"
