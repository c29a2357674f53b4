# Chordwell: the two set-up commands of the README, and a few helpers.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
STANDALONE = $(BUILD_DIR)/app/Chordwell_artefacts/Release/Standalone/Chordwell

.PHONY: deps configure build run test bench clean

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

bench:
	@bash scripts/install-deps.sh --bench
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DCHORDWELL_BUILD_BENCHMARKS=ON > /dev/null
	@cmake --build $(BUILD_DIR) --parallel $(JOBS) --target chordwell_bench
	$(BUILD_DIR)/bench/chordwell_bench

clean:
	rm -rf $(BUILD_DIR)
