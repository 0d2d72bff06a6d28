#!/usr/bin/env bash
# Builds pg340i and runs it on the bundled example, in a copy of examples/
# under build/example so that the example folder stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target pg340i
rm -rf build/example
cp -r examples build/example
cd build/example
../pg340i < answers.txt
echo
echo "(the run's files are in build/example)"

# Then the phase diagram with solid solutions of examples/solutions: the
# univariant line of olivine, wadsleyite and ringwoodite.
cd ../..
rm -rf build/example-solutions
cp -r examples/solutions build/example-solutions
cd build/example-solutions
../pg340i < answers.txt
echo
echo "(the run's files are in build/example-solutions)"
