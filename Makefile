# The two everyday commands: `make play` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: play test build asan fuzz bench clean package web web-play web-test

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
# With clang the sanitizer build also builds the fuzz targets, so `make fuzz FUZZ_BUILD=build-asan` (as CI
# does) needs no third build of the game.
ASAN_FUZZ ?= $(if $(findstring clang,$(notdir $(ASAN_CXX))),-DBEAMDUO_FUZZ=ON,)
asan:
	@tools/deps.sh
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBEAMDUO_SANITIZE=ON -DBEAMDUO_BENCH=OFF -DBEAMDUO_APP=OFF \
	  -DCMAKE_CXX_COMPILER=$(ASAN_CXX) -DCMAKE_C_COMPILER=$(ASAN_CC) $(ASAN_FUZZ) $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Every fuzz target (fuzz/) for a bounded number of inputs from its seed corpus: seconds in all. A long run
# of one target: `make fuzz FUZZ_RUNS=10000000 FUZZ_TARGETS=script` (or run build-fuzz/fuzz/fuzz_NAME on a
# corpus folder; see docs/INTEGRITY.md).
FUZZ_RUNS ?= 20000
FUZZ_TARGETS ?= user_data set_pref script content
# build-fuzz is a build of its own at -O1; any other folder named here must be a clang sanitizer build made
# with -DBEAMDUO_FUZZ=ON (`make asan` makes one).
FUZZ_BUILD ?= build-fuzz
fuzz:
	@tools/deps.sh
	@[ "$(FUZZ_BUILD)" != build-fuzz ] || cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
	  -DBEAMDUO_FUZZ=ON -DBEAMDUO_BENCH=OFF -DBEAMDUO_APP=OFF -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	@fuzz/make_seeds.py . $(FUZZ_BUILD)/seeds >/dev/null
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/crashes/$$t; \
	  echo "== fuzz_$$t: $(FUZZ_RUNS) runs"; \
	  $(FUZZ_BUILD)/fuzz/fuzz_$$t -runs=$(FUZZ_RUNS) -max_len=65536 -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/crashes/$$t/ \
	    $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/seeds/$$t >$(FUZZ_BUILD)/fuzz_$$t.log 2>&1 || { tail -40 $(FUZZ_BUILD)/fuzz_$$t.log; exit 1; }; \
	  grep -E 'stat::(number_of_executed_units|peak_rss_mb)' $(FUZZ_BUILD)/fuzz_$$t.log; \
	done

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) build-asan build-fuzz

# The Debian package, beamduo_VERSION_ARCH.deb in the build folder, from the install layout.
package: build
	@cd $(BUILD) && cpack -G DEB

# The game for the browser, in build-web/site/ (a page, its script, the wasm and the packed content), and the
# runner for node (build-web/beamduo-sim.js). The libraries are built once from Debian's source packages into
# $(WEB_CACHE), one folder per package version (tools/web_libs.sh).
WEB_CACHE ?= $(or $(BEAMDUO_WEB_CACHE),$(HOME)/.cache/beamduo-web)
web:
	@tools/deps.sh --web
	@BEAMDUO_WEB_CACHE=$(WEB_CACHE) JOBS=$(JOBS) tools/web_libs.sh build-web/libs.cmake
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web -G Ninja -DBEAMDUO_WEB=ON \
	  -DBEAMDUO_WEB_LIBS=$(CURDIR)/build-web/libs.cmake $(CMAKE_FLAGS) >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build build-web -j $(JOBS)
	@echo "build-web/site/ is ready: make web-play serves it"

# Serves build-web/site/ on 127.0.0.1:$(PORT); HOST=0.0.0.0 lets a phone on the same network play it.
PORT ?= 8080
HOST ?= 127.0.0.1
web-play:
	@[ -f build-web/site/index.html ] || $(MAKE) web
	@python3 tools/web_serve.py --host $(HOST) --port $(PORT) build-web/site

# The browser test (Debian's chromium as a phone, tests/web/browser_test.js; screenshots and figures in
# build-web/browser-test/) and the runner for node against the native one over the first autoplay levels.
web-test: web build
	@cd tests/web && npm ci --no-audit --no-fund --silent
	@node tests/web/browser_test.js build-web/site build-web/browser-test
	@tests/web/runner_compare.sh $(BUILD) build-web 2
