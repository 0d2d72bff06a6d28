#!/usr/bin/env bash
# Builds and runs every test: the unit and end-to-end tests of the main build,
# the benchmarks' build, a smoke test of the Mac-capacity variant, and every
# test again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== layering of the includes"
bash tools/check-layers.sh

echo "== main build: unit and end-to-end tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Mac-capacity variant: smoke test"
cmake -S . -B build-mac -G Ninja -DCMAKE_BUILD_TYPE=Release -DPG_MAC=ON -DPG_TESTS=OFF -DPG_BENCH=OFF >/dev/null
cmake --build build-mac -j "$jobs" --target pg340i
smoke=$(mktemp -d)
cp -r examples/. "$smoke"
out=$(cd "$smoke" && "$OLDPWD/build-mac/pg340i" < answers.txt)
rm -rf "$smoke"
grep -q "^PARAGENIUM 3.46 (mac version)$" <<<"$out" || { echo "Mac variant: banner missing"; exit 1; }
grep -q "all done - hit return to exit" <<<"$out" || { echo "Mac variant: did not run to the end"; exit 1; }
echo "Mac variant ran the example to the end"

echo "== sanitizer build: every test again"
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DPG_SANITIZE=ON -DPG_BENCH=OFF >/dev/null
cmake --build build-san -j "$jobs"
ASAN_OPTIONS=abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-san --output-on-failure -j "$jobs"
