#!/usr/bin/env bash
# Builds everything into build/ (installing what is missing), runs every test headless under a
# private X server and each benchmark once, and the desktop tests on a server of their own with
# the openbox window manager; then the location record's reader under libFuzzer for about 30
# seconds (build-fuzz/); then the tests that may run threads under ThreadSanitizer
# (build-tsan/); then builds again with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs every test there too but for the long MPFR comparisons. Fails when any run
# fails, but always runs them all.
set -euo pipefail
cd "$(dirname "$0")"
# The storm test clicks the control window's tabs where the toolkit lays them out in DejaVu Sans.
# ImageMagick reads the PNG writer's files as a second decoder; desktop-file-validate and man
# check the install tree; cpack reads the program with file(1) to build the Debian package. The
# fuzz test of the location record builds with clang's libFuzzer. GNU parallel runs a movie's
# ranges as processes of their own.
source scripts/setup.sh googletest libgtest-dev libbenchmark-dev libx11-dev xvfb xauth xdotool \
  fonts-dejavu-core openbox imagemagick desktop-file-utils man-db file clang-14 libclang-rt-14-dev \
  parallel

xvfb=(xvfb-run -a -s "-screen 0 2560x1600x24")
# The steps that failed, with the tests that failed in them, named again at the end: a log
# read from its tail shows them.
failed=()
# ctest_step NAME BUILD-DIR COMMAND...: runs the command, which runs ctest on BUILD-DIR.
ctest_step() {
  local name=$1 dir=$2
  shift 2
  rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
  if ! "$@"; then
    failed+=("$name: $(tr '\n' ' ' <"$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null)")
  fi
}

cmake -S . -B build -DFRACTAL_TESTS=ON -DFRACTAL_BENCH=ON >/dev/null
cmake --build build -j "$jobs"

# Each test gets at most its own timeout; the unit tests share one X server, each end-to-end
# test (label e2e) starts one of its own, and they run apart from the unit tests, on half the
# cores: on two, one at a time with the machine to itself, as their timing wants under the
# sanitizer. The desktop tests (label desk) need a window manager, which scripts/with-x.sh
# --openbox starts on a server of its own.
e2ejobs=$(( jobs / 2 > 1 ? jobs / 2 : 1 ))
ctest_step tests build "${xvfb[@]}" ctest --test-dir build --output-on-failure -j "$jobs" -LE 'desk|e2e'

# The location record's readers under libFuzzer and AddressSanitizer for about 30 seconds, from
# a copy of the corpus in tests/fuzz/corpus, so that what the run adds stays out of the tree. Its
# build and run take the other half of the cores while the end-to-end tests, which mostly wait
# for their X servers, run; its output goes to its log, whose end a failure shows.
cmake -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
rm -rf build-fuzz/corpus && cp -r tests/fuzz/corpus build-fuzz/corpus
(cmake --build build-fuzz -j "$e2ejobs" && ./build-fuzz/location-fuzz -max_total_time=30 \
   -max_len=100000 -artifact_prefix=build-fuzz/ build-fuzz/corpus) >build-fuzz/fuzz.log 2>&1 &
fuzzing=$!
ctest_step "end-to-end tests" build ctest --test-dir build --output-on-failure -j "$e2ejobs" -L e2e
if ! wait "$fuzzing"; then
  tail -n 40 build-fuzz/fuzz.log
  failed+=("fuzz run")
fi
ctest_step "desk tests" build scripts/with-x.sh --openbox ctest --test-dir build --output-on-failure -L desk

# The benchmarks once each, to show they still run; ./README.md says how to measure with them.
if [ -x build/fractal-bench ]; then
  log=$(mktemp)
  if ! LATENCY_TRIES=3 "${xvfb[@]}" ./build/fractal-bench --benchmark_min_time=0.001 2>&1 | tee "$log" \
     || grep -q 'ERROR OCCURRED' "$log"; then
    grep -B2 -A2 'ERROR OCCURRED' "$log" || true
    failed+=("benchmarks")
  fi
  rm -f "$log"
fi

# The tests that may run threads (label threads), once more under ThreadSanitizer, but for the
# long MPFR comparisons (label long, whose threads shorter tests run too): the unit tests and the
# program that the command line's tests run are built, and any report fails the test that made
# it.
cmake -S . -B build-tsan -DFRACTAL_TESTS=ON -DFRACTAL_BENCH=OFF -DFRACTAL_OPTIMIZE="-O2 -g1" \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target fractal-tests fractal-viewer
ctest_step "tests under ThreadSanitizer" build-tsan env TSAN_OPTIONS=halt_on_error=1 "${xvfb[@]}" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads

cmake -S . -B build-asan -DFRACTAL_SANITIZE=ON -DFRACTAL_BENCH=OFF -DFRACTAL_OPTIMIZE="-O1 -g1" >/dev/null
cmake --build build-asan -j "$jobs"

# Any sanitizer report ends the process that made it with a failure. Mesa's software GL driver,
# which SDL loads for its window otherwise, is unloaded at exit before the leak check and leaves
# reports that name no library; SDL's own software path shows the same pixels without it.
sanitized=(env ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0
  UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  SDL12COMPAT_OPENGL_SCALING=0 SDL_FRAMEBUFFER_ACCELERATION=0 SDL_RENDER_DRIVER=software)
# The long MPFR comparisons stay out, as under ThreadSanitizer: their code is the shorter tests'
# at longer limits, and on two cores they took five of the run's minutes here.
ctest_step "tests under AddressSanitizer" build-asan "${sanitized[@]}" "${xvfb[@]}" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE 'desk|e2e|long'
ctest_step "end-to-end tests under AddressSanitizer" build-asan "${sanitized[@]}" \
  ctest --test-dir build-asan --output-on-failure -j "$e2ejobs" -L e2e
ctest_step "desk tests under AddressSanitizer" build-asan "${sanitized[@]}" scripts/with-x.sh --openbox \
  ctest --test-dir build-asan --output-on-failure -L desk

if [ ${#failed[@]} -gt 0 ]; then
  printf 'test.sh: failed: %s\n' "${failed[@]}"
  exit 1
fi
echo "test.sh: every step passed"
