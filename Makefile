# Entry points for developers and CI. Each target installs what is missing first.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
BENCH_FILTER ?= .

.PHONY: deps run test asan bench fuzz format clean

deps:
	@scripts/install-deps

# Build the engine and run its main job.
run: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default --target nemra
	@./build/default/nemra --version

# Build everything and run every test.
test: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default
	@ctest --preset default -j $(JOBS)

# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --preset asan -j $(JOBS)

# Build and run the benchmarks (BENCH_FILTER narrows them).
bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench
	@scripts/run-bench build/bench/bench "$(BENCH_FILTER)"

# Build the libFuzzer targets with clang and run each for FUZZ_SECONDS over its corpus.
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@scripts/run-fuzz build/fuzz/fuzz $(FUZZ_SECONDS)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf build
