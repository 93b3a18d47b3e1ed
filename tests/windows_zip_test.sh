#!/usr/bin/env bash
# The Windows zip as a user gets it: exactly the files it should hold, its texts with CR LF,
# and, unpacked into an empty folder, kuv.exe, q0png.exe and kuv-lut.exe running there under
# Wine, the chart's PNG the very bytes the Linux q0png writes, and kuv-studio.exe started on the
# chart answering with its page and ending with 0 on Ctrl-C.
# Usage: tests/windows_zip_test.sh ZIP WINE LINUX-Q0PNG SAMPLES
set -euo pipefail
zip=$1 wine=$2 linux_q0png=$3 samples=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "windows zip: $*" >&2; exit 1; }

expected="README.txt
docs/copyright.txt
docs/kuv-lut.txt
docs/kuv-studio.txt
docs/kuv.txt
docs/q0png.txt
kuv-lut.exe
kuv-studio.exe
kuv.exe
q0png.exe
samples/KUV.GTH
samples/KUV.PRC
samples/blur.opr
samples/chart.ipr
samples/chart.q0
samples/laplace.opr
samples/luma.mtx
samples/pastel.tbl
samples/poster.tbl
samples/sepia.mtx
samples/sharpen.opr
samples/swap.mtx
samples/vivid.mtx
samples/warm.tbl"
listed=$(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort)
[ "$listed" = "$(LC_ALL=C sort <<<"$expected")" ] ||
  fail "holds $(tr '\n' ' ' <<<"$listed")"

mkdir "$work/kuv"
cd "$work/kuv"
unzip -q "$zip"
for text in README.txt docs/*.txt; do
  grep -q $'[^\r]$' "$text" && fail "$text has a line without CR LF"
done
grep -q '^KUV [0-9]' README.txt || fail "README.txt names no version"
cmp -s samples/chart.q0 "$samples/chart.q0" || fail "samples/chart.q0 differs from the tree's"

set +e
help=$(timeout 120 "$wine" kuv.exe -e </dev/null)
code=$?
set -e
[ "$code" -eq 1 ] || fail "kuv -e ended with $code"
[[ $help == "KUV colour correction filter, version "*$'\r\n'"usage:"* ]] || fail "kuv -e: $help"

console=$(timeout 120 "$wine" q0png.exe 'samples\chart' chart.png </dev/null)
[ "$console" = $'samples\\chart.q0 => chart.png\r' ] || fail "q0png said: $console"
"$linux_q0png" "$samples/chart" "$work/linux.png" >/dev/null
cmp -s chart.png "$work/linux.png" || fail "chart.png differs from the Linux q0png's"
set +e
timeout 120 "$wine" kuv-lut.exe -as1.2 look.cube </dev/null >/dev/null
code=$?
set -e
[ "$code" -eq 0 ] || fail "kuv-lut -as1.2 look.cube ended with $code"
grep -q '^LUT_3D_SIZE 33' look.cube || fail "look.cube holds no table of size 33"

# The studio: its one line within a minute, its page over loopback, its end on Ctrl-C (which
# Wine makes of SIGINT).
"$wine" kuv-studio.exe 'samples\chart' </dev/null >studio.out 2>&1 &
studio=$!
for _ in $(seq 600); do
  grep -q '(Ctrl-C ends it)' studio.out && break
  kill -0 "$studio" 2>/dev/null || break
  sleep 0.1
done
port=$(sed -n 's|^KUV Studio: http://127\.0\.0\.1:\([0-9]*\)/?token=[0-9a-f]*  (Ctrl-C ends it)$|\1|p' studio.out)
if [ -z "$port" ]; then
  kill -KILL "$studio" 2>/dev/null || true
  fail "kuv-studio said: $(cat studio.out)"
fi
page=$(exec 3<>"/dev/tcp/127.0.0.1/$port" &&
  printf 'GET / HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' "$port" >&3 &&
  timeout 30 cat <&3 || true)
kill -INT "$studio"
for _ in $(seq 600); do
  kill -0 "$studio" 2>/dev/null || break
  sleep 0.1
done
kill -KILL "$studio" 2>/dev/null || true
set +e
wait "$studio"
code=$?
set -e
[[ $page == "HTTP/1.1 200 "*"<title>KUV Studio</title>"* ]] || fail "kuv-studio answered: ${page:0:200}"
[ "$code" -eq 0 ] || fail "kuv-studio ended with $code on Ctrl-C"
echo "windows zip: passed"
