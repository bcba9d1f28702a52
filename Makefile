# The two commands of the README: `make run` and `make test`. Each installs the
# Debian packages it is missing, configures, builds, and runs.

BUILD ?= build
JOBS ?= $(shell nproc)
SAMPLE ?= samples/sample.fnt

# What building and testing need from Debian.
BUILD_PACKAGES = cmake ninja-build g++ libgtest-dev libsdl2-dev
TEST_PACKAGES = xvfb xauth xdotool imagemagick tmux

.PHONY: all deps test-deps configure build run test bench clean

all: build

deps:
	@tools/install-packages $(BUILD_PACKAGES)

test-deps:
	@tools/install-packages $(BUILD_PACKAGES) $(TEST_PACKAGES)

configure:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

# Runs the program on the bundled sample font; temp.wfn lands in $(BUILD).
run: build
	cd $(BUILD) && ./glymmer ../$(SAMPLE)

test: test-deps configure
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Builds with the benchmarks in its own tree and measures the performance
# goals side by side with their floors (bench/run installs what it needs).
bench:
	bench/run

clean:
	rm -rf $(BUILD)
