# Entry points for developers and CI. Each target installs what is missing first.
JOBS ?= $(shell nproc)
# Wall-clock seconds for all fuzz targets together; they share the cores (scripts/run-fuzz).
FUZZ_SECONDS ?= 120
BENCH_FILTER ?= .

SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
TSAN_ENV = TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp

.PHONY: deps run test asan fuzz tsan bench format clean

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

# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer (clang). The same build
# makes the fuzz targets.
asan: deps
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize
	@$(SANITIZER_ENV) ctest --preset sanitize -j $(JOBS)

# Run every libFuzzer target over its corpus, FUZZ_SECONDS of wall time for all of them.
fuzz: deps
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize
	@scripts/run-fuzz build/sanitize/fuzz $(FUZZ_SECONDS) $(JOBS)

# The tests that start threads, under ThreadSanitizer.
tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan
	@$(TSAN_ENV) ctest --preset tsan -j $(JOBS)

# Build and run the benchmarks (BENCH_FILTER narrows them).
bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench
	@scripts/run-bench build/bench/bench "$(BENCH_FILTER)"

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf build
