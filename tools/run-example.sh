#!/usr/bin/env bash
# Builds pg340i alone (no tests, no benchmarks: a compiler, CMake and Ninja
# are all it needs) in its own build folder, build-example, so that the test
# build in build keeps its cache, and runs the two bundled examples, each in
# a folder of its own under build-example so that examples/ stays clean.
# Extra arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-example -G Ninja -DCMAKE_BUILD_TYPE=Release -DPG_TESTS=OFF -DPG_BENCH=OFF "$@" >/dev/null
cmake --build build-example --target pg340i
exe="$PWD/build-example/pg340i"

# Runs the example of folder $1 (its input files $3...) with the answers
# $2 in build-example/$4.
runexample() {
  local from=$1 answers=$2 to=build-example/$3
  shift 3
  rm -rf "$to"
  mkdir -p "$to"
  for f in "$@"; do cp "$from/$f" "$to/"; done
  (cd "$to" && "$exe" < "$OLDPWD/$from/$answers")
  echo
  echo "(the run's files are in $to)"
}

# The end-member phase diagram of three Al2SiO5 polymorphs (type 3).
runexample examples answers.txt example pg-prefs.txt pg-ex.txt pg-ds5ex.txt pg-axex.txt

# The phase diagram with solid solutions: the univariant line of olivine,
# wadsleyite and ringwoodite (type 1).
runexample examples/solutions answers.txt example-solutions pg-prefs.txt pg-ol.txt pg-ds6ol.txt pg-olax.txt
