# The two commands of the README: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
BUILD_RUN  := build/release
BUILD_TEST := build/test
BUILD_BENCH := build/bench
BUILD_FUZZ := build/fuzz
GEN := -G Ninja

.PHONY: run test deps build-release build-test bench fuzz clean

deps:
	@bash scripts/install-deps

$(BUILD_RUN)/build.ninja:
	cmake -S . -B $(BUILD_RUN) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZW_TESTS=OFF

# Line tables are all the sanitisers' reports need; full debug information would make the
# several dozen test programs more than a CI disk holds.
$(BUILD_TEST)/build.ninja:
	cmake -S . -B $(BUILD_TEST) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DZW_SANITIZE=ON -DZW_TESTS=ON \
		-DCMAKE_CXX_FLAGS_DEBUG=-g1

build-release: deps $(BUILD_RUN)/build.ninja
	cmake --build $(BUILD_RUN) -j $(JOBS)

build-test: deps $(BUILD_TEST)/build.ninja
	@ln -sf $(BUILD_TEST)/compile_commands.json compile_commands.json
	cmake --build $(BUILD_TEST) -j $(JOBS)

run: build-release
	@exec $(BUILD_RUN)/src/zarnwick

# Tests that hold real programs' start-up (kitty, apt-get -s) to the probes' time limits, and the
# real-window tests with their waits on the page, run after the rest, one at a time, so the
# parallel crash and fuzz-replay tests cannot push them over.
SERIAL_TESTS := ^(ProbeVersionIsolated|TerminalDetection|CapabilityReport|AptOnThisMachine|RealTerminalsAfterApply|GalleryPresetsInRealTerminals)\.|^PageEndToEnd$$
CTEST_ENV := ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1

# Every suite runs whatever the ones before it did, so one failure hides none of the others; a
# line per suite sums them up at the end, and the run fails when any of them failed. The page's
# suite needs none of the C++ build, so a failed build skips only the CTest suites.
SUITES = $(BUILD_TEST)/suites
suite = { ( $(2) ) 2>&1; echo $$? > $(SUITES)/$(1).status; } | tee $(SUITES)/$(1).log
needs_build = if [ "$$(cat $(SUITES)/0-build.status)" != 0 ]; then echo skipped > $(SUITES)/$(1).status; else $(call suite,$(1),$(2)); fi
SUITE_BUILD = $(MAKE) --no-print-directory build-test
SUITE_CTEST_PARALLEL = cd $(BUILD_TEST) && $(CTEST_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600 -E '$(SERIAL_TESTS)'
SUITE_CTEST_SERIAL = cd $(BUILD_TEST) && $(CTEST_ENV) ctest --output-on-failure --timeout 1800 -R '$(SERIAL_TESTS)'
SUITE_VITEST = cd ui && npm test --silent

# Everything the run starts inherits the run's own id; at the end, whatever still carries it is
# named and ended. Leftovers do not fail the run (a slow stand-in on a busy machine is no reason
# for a red CI), but the lines name them.
test: export ZW_TEST_RUN := $(shell od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
test: deps
	@rm -rf $(SUITES) && mkdir -p $(SUITES)
	@$(call suite,0-build,$(SUITE_BUILD))
	@$(call needs_build,1-ctest-parallel,$(SUITE_CTEST_PARALLEL))
	@$(call needs_build,2-ctest-serial,$(SUITE_CTEST_SERIAL))
	@$(call suite,3-vitest,$(SUITE_VITEST))
	@bash scripts/test-leftovers $(ZW_TEST_RUN)
	@bash scripts/test-summary $(SUITES)

bench: deps
	cmake -S . -B $(BUILD_BENCH) $(GEN) -DCMAKE_BUILD_TYPE=Release -DZW_TESTS=ON -DZW_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)

# libFuzzer needs a clang whose C++ support covers std::expected.
fuzz: deps
	@bash scripts/install-deps scripts/packages-fuzz.txt
	CC=clang-19 CXX=clang++-19 cmake -S . -B $(BUILD_FUZZ) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DZW_SANITIZE=ON -DZW_FUZZ=ON -DZW_TESTS=OFF -DZW_UI=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS)

clean:
	rm -rf build
