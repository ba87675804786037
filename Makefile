# Wraps the two commands of the README; the build itself is CMake + Ninja in build/.
BUILD      := build
JOBS       ?= $(shell nproc)
PLAY_SECS  ?= 10

.PHONY: play check check-sanitize build deps clean bench

deps:
	@bash scripts/install-deps $(DEPS_FLAGS)

build: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Starts the game on the generated sample data: in a window where a display
# exists, otherwise a headless demo that is ended after PLAY_SECS seconds.
# Builds only what playing needs; the tests and benchmarks come with `check`.
play: deps
	@echo "play: building the game (meridane, libEnsemMgr.so and the sample game directory) in $(BUILD)/"
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target meridane EnsemMgr gamedir
	@bash scripts/play $(BUILD) $(PLAY_SECS)

# The layers' includes, every test under CTest (one process a test), then
# each test program once more as one whole process.
check: build
	@bash scripts/check-layers
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --no-tests=error
	@bash scripts/run-tests-whole $(BUILD) $(JOBS)

# The same tests built with the address and undefined-behaviour sanitizers.
check-sanitize: deps
	@cmake -S . -B $(BUILD)-sanitize -G Ninja -DMERIDANE_SANITIZE=address,undefined -DMERIDANE_BENCH=OFF >/dev/null
	@cmake --build $(BUILD)-sanitize -j $(JOBS)
	@cd $(BUILD)-sanitize && ctest -j $(JOBS) --output-on-failure --no-tests=error

# With the optional packages: Mesa's OSMesa for the run beside llvmpipe.
bench: DEPS_FLAGS = --bench
bench: build
	@test -x $(BUILD)/bench/raster_llvmpipe || \
		echo "bench: raster_llvmpipe skipped: Mesa's OSMesa (libosmesa6-dev) is not installed"
	@for b in $(BUILD)/bench/*; do $$b --benchmark_min_time=0.2; done

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize build-fuzz

# A long local fuzzing run (FUZZ_SECS per target) that merges what it finds
# into the corpora kept in tests/fuzz/corpus/, which every later run (CI's
# short one too) starts from. Commit the corpora it changes.
FUZZ_SECS  ?= 600
.PHONY: fuzz-long
fuzz-long: build
	@bash scripts/fuzz --merge $(FUZZ_SECS)
