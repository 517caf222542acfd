# make run   builds the editor and starts it in this terminal
# make test  builds everything and runs the whole test suite through CTest
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# What building and testing need on a Debian machine.
PACKAGES = g++ make cmake pkg-config libncurses-dev ncurses-bin libgtest-dev libgmock-dev tmux

.PHONY: all deps build run test clean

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

clean:
	rm -rf $(BUILD)
