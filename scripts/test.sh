#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite through CTest three times: a normal build in
# `build`; a build without the hardware back ends and without the x86-64 vector paths in
# `build-minimal`, which must build and pass on the simulated camera and the portable code
# alone; then a build with AddressSanitizer and UndefinedBehaviorSanitizer in `build-asan`,
# where any memory error, leak or undefined behaviour fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

scripts/build.sh build
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

scripts/build.sh build-minimal -DQON_WITH_GENICAM=OFF -DQON_WITH_GSTREAMER=OFF -DQON_X86_SIMD=OFF
ctest --test-dir build-minimal --output-on-failure --parallel "$(nproc)"

scripts/build.sh build-asan -DQON_SANITIZE=ON
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"
