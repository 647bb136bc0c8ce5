#!/usr/bin/env bash
# vorn.exe under Wine, driven from the Linux side, in the Wine prefix that
# WINEPREFIX names (its user profile is the home folder):
#   smoke.sh VORN_EXE FAKE_PLATFORM
# Checks --version and --help, the configuration file under the profile,
# token encryption under a master key kept in the Credential Manager, and a
# platform call against the fake platform on 127.0.0.1. Prints each check;
# exits non-zero at the first failure.
set -euo pipefail
vorn=$1
fake=$2
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix}"
export WINEDEBUG=-all
unset VORN_MASTER_KEY VORN_PAT
work=$(mktemp -d)
fake_pid=
cleanup() {
  if [ -n "$fake_pid" ]; then kill "$fake_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
run() { wine "$vorn" "$@" </dev/null; }

run --version >"$work/out" || fail "--version exit status $?"
grep -q '1\.' "$work/out" || fail "--version printed: $(cat "$work/out")"
echo "ok: --version: $(head -1 "$work/out")"
run --help >"$work/out" || fail "--help exit status $?"
grep -q 'config' "$work/out" || fail "--help lists no commands"
echo "ok: --help ($(wc -l <"$work/out") lines)"

# The profile folder is the home folder: the configuration goes under it.
profile_win=$(wine cmd /c 'echo %USERPROFILE%' </dev/null | tr -d '\r')
profile=$(winepath -u "$profile_win" 2>/dev/null)
profile=${profile%/}
rm -rf "$profile/.vorn"
run config language en >/dev/null || fail "config language en"
grep -q '^lang: en' "$profile/.vorn/config.yaml" || fail "no lang: en in $profile/.vorn/config.yaml"
echo "ok: config language en wrote $profile_win\\.vorn\\config.yaml"

# The fake platform on 127.0.0.1, and a session that uses it.
cat >"$work/rules.json" <<'JSON'
[{"method":"POST","path":"/api/data/file/meta/query",
  "body":{"code":0,"msg":"ok","data":{"total":1,"records":[
    {"id":"f1","parentId":"d1","name":"reads_R1.fastq.gz","dataType":0,"fileSize":"1048576","createTime":"2026-12-01 10:00:00","creator":"alice","path":"/Files/reads/reads_R1.fastq.gz","menuPath":"/Files/reads"}]}}}]
JSON
mkfifo "$work/port"
"$fake" --rules "$work/rules.json" >"$work/port" &
fake_pid=$!
read -r port <"$work/port"
{
  printf 'base_url: http://127.0.0.1:%s\nencrypt: false\nhistory_enabled: false\nlang: en\n' "$port"
  printf 'current_project: P1\ncurrent_region: bj\ndata_cwd: /Files\n'
  printf "token: '{\"access_token\":\"tok-123\",\"expires_at\":\"9999-12-31T23:59:59Z\"}'\n"
  printf "token_expires_at: '9999-12-31T23:59:59Z'\n"
} >"$profile/.vorn/config.yaml"

# Encryption: the master key is made and kept in the Credential Manager.
run config set encrypt true >/dev/null || fail "config set encrypt true"
grep -q 'aes256gcm:' "$profile/.vorn/config.yaml" || fail "token not encrypted"
! grep -q 'tok-123' "$profile/.vorn/config.yaml" || fail "plain token left in the file"
run config show --output json >"$work/out" || fail "config show"
grep -q '"token_status": *"valid"' "$work/out" || fail "config show: $(cat "$work/out")"
echo "ok: config set encrypt true; config show reads the token back (master key from the Credential Manager)"

run data ls /Files/reads --output json >"$work/out" || fail "data ls: $(cat "$work/out")"
grep -q 'reads_R1.fastq.gz' "$work/out" || fail "data ls printed: $(cat "$work/out")"
echo "ok: data ls against the fake platform at 127.0.0.1:$port"
