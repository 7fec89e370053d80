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
	@if [ -x $(BUILD_RUN)/src/zarnwick ]; then exec $(BUILD_RUN)/src/zarnwick; \
	else echo "zarnwick: built the libraries; the program's entry is not part of this build yet"; fi

# Tests that hold real programs' start-up (kitty, apt-get -s) to the probes' time limits, and the
# real-window tests with their waits on the page, run after the rest, one at a time, so the
# parallel crash and fuzz-replay tests cannot push them over.
SERIAL_TESTS := ^(ProbeVersionIsolated|TerminalDetection|CapabilityReport|AptOnThisMachine)\.|^PageEndToEnd$$
CTEST_ENV := ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1

test: build-test
	cd $(BUILD_TEST) && $(CTEST_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600 -E '$(SERIAL_TESTS)'
	cd $(BUILD_TEST) && $(CTEST_ENV) ctest --output-on-failure --timeout 1800 -R '$(SERIAL_TESTS)'
	@if [ -f ui/package.json ]; then cd ui && npm test --silent; fi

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
