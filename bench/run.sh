#!/usr/bin/env bash
# Measures vorn: start-up, a local command, a command with one platform call
# (against the standalone fake platform, beside curl fetching the same
# endpoint) and the peak memory of each. Prints medians; no pass/fail.
#   bench/run.sh [runs (default 50)]
# BENCH_CALL_ARGS="user info" measures a real vorn command instead of the
# bench driver (bench/one_call.cpp) for the one-call row.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-50}
# BENCH_BUILD_DIR reuses an optimised build tree instead of build-bench (Release).
bdir=${BENCH_BUILD_DIR:-build-bench}

[ -n "${BENCH_BUILD_DIR:-}" ] || cmake -S . -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=ON >/dev/null
cmake --build "$bdir" --target vorn fake_platform >/dev/null
# The driver links the same release library as vorn.
if [ ! -x "$bdir/bench_one_call" ] || [ bench/one_call.cpp -nt "$bdir/bench_one_call" ] || \
   [ "$bdir/libvorn_lib.a" -nt "$bdir/bench_one_call" ]; then
  g++ -std=c++20 -O2 -DNDEBUG -Isrc -I"$bdir/generated" bench/one_call.cpp -o "$bdir/bench_one_call" \
    "$bdir/libvorn_lib.a" -lyaml-cpp \
    $(pkg-config --libs libcurl sqlite3 libssl libcrypto libsecret-1 libutf8proc) -pthread
fi

work=$(mktemp -d)
fp_pid=
cleanup() {
  [ -n "$fp_pid" ] && kill "$fp_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/rules.json" <<'JSON'
[{"method":"GET","path":"/api/user/info",
  "body":{"code":0,"msg":"ok","data":{"user_id":"u-1","username":"alice","email":"alice@example.invalid",
          "projects":[{"id":"p1","name":"genomes"},{"id":"p2","name":"proteins"}]}}}]
JSON
mkfifo "$work/port"
"$bdir/tests/fake_platform" --rules "$work/rules.json" >"$work/port" &
fp_pid=$!
read -r port <"$work/port"
url="http://127.0.0.1:$port"

export HOME="$work/home"
mkdir -p "$HOME/.vorn"
chmod 700 "$HOME/.vorn"
printf 'base_url: %s\nencrypt: false\nhistory_enabled: false\n' "$url" >"$HOME/.vorn/config.yaml"
chmod 600 "$HOME/.vorn/config.yaml"
export LC_ALL=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent

vorn="$bdir/vorn"
local_cmd=("$vorn" help)
if "$vorn" config show --output json >/dev/null 2>&1; then local_cmd=("$vorn" config show --output json); fi
if [ -n "${BENCH_CALL_ARGS:-}" ]; then
  # shellcheck disable=SC2206
  call_cmd=("$vorn" $BENCH_CALL_ARGS --output json)
else
  call_cmd=("$bdir/bench_one_call" /api/user/info)
fi
curl_cmd=(curl -s -o /dev/null "$url/api/user/info")

python3 - "$runs" <<PY
import statistics, subprocess, sys, time
runs = int(sys.argv[1])
rows = [
    ("start-up: vorn --version", ["$vorn", "--version"]),
    ("local: ${local_cmd[*]#$bdir/}", [$(printf '"%s",' "${local_cmd[@]}")]),
    ("one call: ${call_cmd[*]#$bdir/}", [$(printf '"%s",' "${call_cmd[@]}")]),
    ("curl, same endpoint", [$(printf '"%s",' "${curl_cmd[@]}")]),
]
def median_ms(argv):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        times.append((time.perf_counter() - t) * 1000)
    return statistics.median(times)
def peak_kib(argv):
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    return int(r.stderr.strip().splitlines()[-1])
for _, argv in rows:
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # warm the caches
res = [(name, median_ms(argv), peak_kib(argv)) for name, argv in rows]
print(f"{'measure':<46} {'median ms':>10} {'peak MiB':>9}")
for name, ms, kib in res:
    print(f"{name:<46} {ms:>10.2f} {kib/1024:>9.1f}")
print(f"one call / curl: {res[2][1]/res[3][1]:.2f}x   (runs: {runs}; goals: start-up < 5 ms, peak < 16 MiB, one call < 1.5x curl)")
PY
