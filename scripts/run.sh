#!/usr/bin/env bash
# Sets up, builds and starts QONSample in the sample configurations' folder, so that the
# configuration dialog lists them when the default configuration folder does not exist.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
cd configs
exec ../build/bin/QONSample
