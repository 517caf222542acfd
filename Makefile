# make run   builds the editor and starts it in this terminal
# make test  builds everything and runs the whole test suite through CTest
# make bench builds the benchmarks and prints the figures: tagline counting
#            beside wc -l, peak memory, bytes sent to the terminal, start-up
#            time and idle processor time (see bench/RESULTS.md)
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# What building and testing need on a Debian machine.
PACKAGES = g++ make cmake pkg-config libncurses-dev ncurses-bin libgtest-dev libgmock-dev tmux libhwy-dev libbenchmark-dev

BENCH_BUILD ?= $(BUILD)-bench

.PHONY: all deps build run test bench clean

all: build

deps:
	@sh scripts/ensure-packages $(PACKAGES)

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./$(BUILD)/tavcfg

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAV_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@sh bench/run.sh $(BENCH_BUILD)

clean:
	rm -rf $(BUILD)
