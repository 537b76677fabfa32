# The two everyday commands:
#   make run    build and run the main job
#   make test   build and run every test (under the sanitizers)
# and the separate targets:
#   make fuzz   run the fuzzers for a bounded time
#   make bench  run the benchmarks

BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test fuzz bench clean

all: build

deps:
	@tools/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@tools/run-main.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

fuzz: build
	@tools/run-fuzz.sh $(BUILD)

bench: build
	@tools/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD)
