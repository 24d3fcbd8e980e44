#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs every test; then runs
# the tests of every thread once more under ThreadSanitizer, and every fuzz target for
# a short while (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build-test -DCMAKE_BUILD_TYPE=Debug -DTANKVIEW_SANITIZE=ON
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# The soak (`ctest -L soak`) and the Debian package (`ctest -L package`) run only when asked.
(cd build-test && ctest --output-on-failure -j "$(nproc)" --timeout 600 -LE 'soak|package')

# The threads of the radio link, the reader scan, the reading, the scheduler, the journal writer,
# the update's check and download, the import wizard's worker, and the main window's scan and
# reading reporting through its queue, and the fleet overview's workers, under ThreadSanitizer.
TSAN_TARGETS=(tests_radio tests_e2e tests_reading tests_core tests_update tests_window)
if [ ! -f build-tsan/CMakeCache.txt ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTANKVIEW_TSAN=ON -DTANKVIEW_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build-tsan -j "$(nproc)" --target "${TSAN_TARGETS[@]}"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
(cd build-tsan && ctest --output-on-failure -L 'radio|update' --timeout 600 &&
  ctest --output-on-failure -R '^(Reading|SchedulerThread|Journal|WindowThreads|ImportWizard|FleetWindow)\.' \
    --timeout 600)

# Every parser on inputs nobody wrote by hand, 20 seconds each (longer runs: scripts/fuzz.sh 600).
bash scripts/fuzz.sh 20
