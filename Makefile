# The two everyday commands: `make play` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: play test build asan bench clean package

build:
	@tools/deps.sh
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

play:
	@tools/deps.sh --window
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@tools/play.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Tests under AddressSanitizer and UndefinedBehaviorSanitizer, built with clang: a second compiler's view of
# the code, and it builds this project in about a third of g++'s time.
ASAN_CXX ?= $(shell command -v clang++ || command -v g++)
ASAN_CC ?= $(shell command -v clang || command -v gcc)
asan:
	@tools/deps.sh
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBEAMDUO_SANITIZE=ON -DBEAMDUO_BENCH=OFF -DBEAMDUO_APP=OFF \
	  -DCMAKE_CXX_COMPILER=$(ASAN_CXX) -DCMAKE_C_COMPILER=$(ASAN_CC) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) build-asan

# The Debian package, beamduo_VERSION_ARCH.deb in the build folder, from the install layout.
package: build
	@cd $(BUILD) && cpack -G DEB
