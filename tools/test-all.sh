#!/usr/bin/env bash
# Builds and runs every test: the unit and end-to-end tests of the main build,
# the benchmarks' build, a smoke test of the Mac-capacity variant, and every
# test again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# The unit tests once more in one process, in shuffled order three times over,
# so that a test depending on another's leftovers shows; the seed is printed
# to repeat a failing order (--gtest_random_seed).
shuffled() {
  local seed=$((RANDOM % 99999 + 1)) log
  log=$(mktemp)
  echo "$1/tests/pg_unit --gtest_shuffle --gtest_repeat=3 --gtest_random_seed=$seed"
  if ! "$1/tests/pg_unit" --gtest_shuffle --gtest_repeat=3 --gtest_random_seed="$seed" --gtest_brief=1 >"$log" 2>&1; then
    tail -40 "$log"
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
  echo "passed"
}

echo "== layering of the includes"
bash tools/check-layers.sh

echo "== main build: unit and end-to-end tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
echo "== main build: the unit tests in one process, shuffled"
shuffled build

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
export ASAN_OPTIONS=abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-san --output-on-failure -j "$jobs"
echo "== sanitizer build: the unit tests in one process, shuffled"
shuffled build-san
