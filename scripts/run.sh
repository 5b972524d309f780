#!/usr/bin/env bash
# Sets up, builds the program (not the tests, which ./scripts/test.sh builds) and starts
# QONSample in the sample configurations' folder, so that the configuration dialog lists them
# when the default configuration folder does not exist.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --parallel --target QONSample
cd configs
exec ../build/bin/QONSample
