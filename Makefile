# Chordwell: the two set-up commands of the README, and a few helpers.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
STANDALONE = $(BUILD_DIR)/app/Chordwell_artefacts/Release/Standalone/Chordwell

ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
BENCH_DIR ?= build-bench
FUZZ_SECONDS ?= 60

# Every sanitizer report ends the test that met it.
ASAN_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1 \
           UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# A long history, so that the stack of an earlier access (matched by the suppressions)
# is still known when a race is reported.
TSAN_ENV = TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:history_size=7:suppressions=$(CURDIR)/tests/tsan.supp

.PHONY: deps configure build run test bench clean asan-configure test-asan test-tsan test-fuzz install deb format format-check

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DCHORDWELL_BUILD_TESTS=ON > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	$(STANDALONE)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --timeout 900

# Installs into PREFIX (else the configured CMAKE_INSTALL_PREFIX, /usr/local by default),
# under DESTDIR when it is set; binaries are stripped.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --strip $(if $(PREFIX),--prefix "$(PREFIX)")

# The Debian package, build/chordwell_<version>_<arch>.deb.
deb: build
	cd $(BUILD_DIR) && cpack -G DEB

# Sanitizer builds: optimised for speed of building (-O1, line tables only), with the
# formats the tests load (the VST3 is not run by any test yet).
SANITIZER_CONFIG = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
                   -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCHORDWELL_PLUGIN_FORMATS="Standalone;LV2"

# AddressSanitizer and UndefinedBehaviorSanitizer build with clang, shared by the suite
# and the fuzz targets. This leg also compiles the assertions in: a Debug build (JUCE
# defines NDEBUG in every other), optimised as the others, where a failed jassert ends
# the test that met it.
ASSERTING_CONFIG = -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
                   -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCHORDWELL_PLUGIN_FORMATS="Standalone;LV2" \
                   -DCHORDWELL_FATAL_ASSERTIONS=ON
asan-configure: deps
	@bash scripts/install-deps.sh --fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(ASAN_DIR) $(ASSERTING_CONFIG) -DCHORDWELL_SANITIZER=address -DCHORDWELL_FUZZ=ON > /dev/null

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: asan-configure
	@cmake --build $(ASAN_DIR) --parallel $(JOBS)
	cd $(ASAN_DIR) && $(ASAN_ENV) ctest --output-on-failure --timeout 900

# The whole suite under ThreadSanitizer.
test-tsan: deps
	@cmake -S . -B $(TSAN_DIR) $(SANITIZER_CONFIG) -DCHORDWELL_SANITIZER=thread > /dev/null
	@cmake --build $(TSAN_DIR) --parallel $(JOBS)
	cd $(TSAN_DIR) && $(TSAN_ENV) ctest --output-on-failure --timeout 900

# Each fuzz target for FUZZ_SECONDS from its committed seeds (libFuzzer, with
# AddressSanitizer and UndefinedBehaviorSanitizer).
test-fuzz: asan-configure
	@cmake --build $(ASAN_DIR) --parallel $(JOBS) --target chordwell_fuzz_targets
	bash tests/fuzz/run.sh $(ASAN_DIR)/tests/fuzz $(FUZZ_SECONDS)

# The code's layout, as .clang-format describes it (clang-format 14, so that every
# machine formats alike): format applies it, format-check lists what differs.
SOURCES = git ls-files -- '*.cpp' '*.h'
format:
	@bash scripts/install-deps.sh --format
	@$(SOURCES) | xargs clang-format-14 -i

format-check:
	@bash scripts/install-deps.sh --format
	@$(SOURCES) | xargs clang-format-14 --dry-run -Werror

# The benchmark in a build folder of its own (build/ stays as make test left it).
bench:
	@bash scripts/install-deps.sh --bench
	@cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DCHORDWELL_BUILD_TESTS=OFF -DCHORDWELL_BUILD_BENCHMARKS=ON > /dev/null
	@cmake --build $(BENCH_DIR) --parallel $(JOBS) --target chordwell_bench chordwell_pitch_track Chordwell_Standalone chordwell-render
	$(BENCH_DIR)/bench/chordwell_bench
	/usr/bin/python3 bench/render_cpu.py $(BENCH_DIR)/app/chordwell-render
	/usr/bin/python3 bench/standalone_cpu.py $(BENCH_DIR)/app/Chordwell_artefacts/Release/Standalone/Chordwell
	/usr/bin/python3 bench/pitch_compare.py $(BENCH_DIR)/bench/chordwell_pitch_track
	/usr/bin/python3 bench/harmony_compare.py $(BENCH_DIR)/bench/chordwell_pitch_track

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(BENCH_DIR)
