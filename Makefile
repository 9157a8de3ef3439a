# Convenience front end over CMake.
#   make run     build an optimised qaldor and start it
#   make check   build and run the whole test suite
#   make asan    the suite under AddressSanitizer + UndefinedBehaviorSanitizer
#   make stress  the suite with a collection before every allocation
#   make general the suite with every evaluator fast path turned off
#   make bench   build and run the kernel benchmarks
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
# Extra configure flags, e.g. CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON
CMAKE_FLAGS ?=

.PHONY: all run check asan stress general bench clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target qaldor
	./$(BUILD)/qaldor $(ARGS)

check: all
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQALDOR_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest -j $(JOBS) --output-on-failure

stress: all
	cd $(BUILD) && QALDOR_GC_STRESS=1 ctest -j $(JOBS) --output-on-failure

# The same programs through the general evaluator only: the fast paths must
# give the same results, messages and overflow depths.
general:
	cmake -S . -B build-general -DCMAKE_BUILD_TYPE=Release -DQALDOR_GENERAL_CALLS=ON
	cmake --build build-general -j $(JOBS)
	cd build-general && ctest -j $(JOBS) --output-on-failure

bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQALDOR_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	./build-bench/bench/bench_nat

clean:
	rm -rf build build-asan build-bench build-general build-nopy
