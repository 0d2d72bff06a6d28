#!/usr/bin/env bash
# Line and branch coverage of the equation solver, its equations and the
# trust region by the unit and end-to-end tests: builds once with gcov
# instrumentation in build-cov (no optimisation), runs every test, and
# prints gcov's summary for each file. Other files can be named as
# arguments (paths under src/). With -k the per-line .gcov files are kept in
# build-cov/gcov for a look at what no test runs (lines marked #####,
# branches "never executed" or "taken 0%").
set -euo pipefail
cd "$(dirname "$0")/.."
keep=0
if [ "${1:-}" = "-k" ]; then
  keep=1
  shift
fi
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  # the solver, its site-fraction limit and the equations, wherever they live
  for name in nle.cpp trustregion.cpp nlefunc.cpp sflimit.cpp; do
    while IFS= read -r f; do files+=("$f"); done < <(find src -name "$name" | sort)
  done
fi
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2

cmake -S . -B build-cov -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g" \
  -DCMAKE_CXX_FLAGS="--coverage" -DCMAKE_EXE_LINKER_FLAGS="--coverage" -DPG_BENCH=OFF >/dev/null
cmake --build build-cov -j "$jobs" >/dev/null
find build-cov -name '*.gcda' -delete
ctest --test-dir build-cov -j "$jobs" >build-cov/ctest.log 2>&1 || {
  tail -20 build-cov/ctest.log
  echo "coverage: some tests failed (figures below still count what ran)"
}

out=build-cov/gcov
rm -rf "$out"
mkdir -p "$out"
for f in "${files[@]}"; do
  obj=build-cov/CMakeFiles/pgcore.dir/$f.o
  [ -f "${obj%.o}.gcda" ] || { echo "$f: no coverage data"; continue; }
  (cd "$out" && gcov -b -c -o "$OLDPWD/${obj%/*}" "$OLDPWD/$obj" >"${f//\//_}.summary" 2>&1) || true
  echo "== $f"
  # gcov prints a block per source file it saw; keep the one of f itself
  awk -v f="$f" '/^File /{show = index($0, f) > 0} show && /executed|Taken/' "$out/${f//\//_}.summary"
done
[ $keep -eq 1 ] || rm -f "$out"/*.gcov
