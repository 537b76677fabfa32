# The two everyday commands:
#   make run    build the deliverables and run the main job
#   make test   build the deliverables and a sanitizer tree, run every test
# and the separate targets:
#   make fuzz   run the fuzzers for a bounded time
#   make bench  run the benchmarks
#
# $(BUILD) is the plain optimised tree of the deliverables (no test
# programs); $(TEST_BUILD) is the tree the tests run in, built with
# AddressSanitizer and UndefinedBehaviorSanitizer.

BUILD ?= build
TEST_BUILD ?= $(BUILD)/sanitize
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test fuzz bench clean

all: build

deps:
	@tools/install-deps.sh

$(BUILD)/build.ninja: Makefile | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNC_SANITIZE=OFF -DNC_TESTS=OFF

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@tools/run-main.sh $(BUILD)

test: deps
	@tools/run-tests.sh $(BUILD) $(TEST_BUILD) $(JOBS)

fuzz: build
	cmake --build $(BUILD) -j $(JOBS) --target nc_java_corpus nc_translate_fixtures
	@tools/run-fuzz.sh $(BUILD)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@tools/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD)
