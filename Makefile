# make run   builds the editor and starts it in this terminal (the packages
#            it installs are only those building and running need)
# make test  builds everything and runs the whole test suite through CTest,
#            then again built with AddressSanitizer and UBSan
# make bench builds the benchmarks and prints the figures: tagline counting
#            beside wc -l, peak memory, bytes sent to the terminal, start-up
#            time and idle processor time (see bench/RESULTS.md)
# make fuzz  builds the fuzzers with clang and runs each for FUZZ_SECONDS seconds
# make test-load, make fuzz-load (or LOAD=1 with either): the same runs with
#            every processor kept busy beside them (LOAD_LOOPS busy loops,
#            twice the processors by default), started and ended by the run
# make format formats the C++ files as .clang-format says (make test fails
#            on a file that is not)
# make install, make uninstall
#            the stripped program, its manual page, its bash, zsh and fish
#            completions, README and LICENSE under PREFIX (default /usr/local), inside DESTDIR if set
# make deb   the binary Debian package, built with dpkg-buildpackage and
#            debhelper in $(BUILD)/deb
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings fail the build; WERROR=OFF builds with a compiler that warns anew.
WERROR ?= ON
# Builds quietly into a log and shows it only when the build fails.
QUIET_BUILD = sh scripts/quiet-build

# LOAD=1: the test and fuzz runs go beside LOAD_LOOPS busy loops (0: twice
# the processors), as on a machine that is busy with other work.
LOAD ?= 0
LOAD_LOOPS ?= 0
UNDER_LOAD = $(if $(filter-out 0,$(LOAD)),sh scripts/with-load $(LOAD_LOOPS))

# The Debian packages each step needs on a Debian machine: building and
# running the program (make run, make install); the tests (make test: the
# terminals, DOSBox, the file-system tools, the manual page's checkers, the
# shells whose completion is tried, the package's own checks); the Debian
# package's build (make deb, with what building needs; dpkg-buildpackage
# asks for build-essential besides the package's Build-Depends).
RUN_PACKAGES = g++ make cmake pkg-config libncurses-dev
TEST_PACKAGES = ncurses-bin libgtest-dev python3 tmux libvterm-dev strace screen locales xvfb xterm xdotool \
  dosbox acl attr util-linux mandoc groff bash-completion zsh fish clang-format lintian \
  e2fsprogs fuse3 exfatprogs exfat-fuse fusefat dosfstools
DEB_PACKAGES = build-essential dpkg-dev debhelper

PREFIX ?= /usr/local
DESTDIR ?=
# What make install puts under PREFIX, which make uninstall removes.
INSTALLED = bin/tavcfg share/man/man1/tavcfg.1 share/bash-completion/completions/tavcfg \
  share/zsh/site-functions/_tavcfg share/fish/vendor_completions.d/tavcfg.fish share/doc/tavcfg/README.md share/doc/tavcfg/LICENSE
DEB_DIR ?= $(BUILD)/deb

# make bench builds the kernel benchmark with Google Benchmark, and compares
# start-up and exit with dialog --form where it can have it.
BENCH_BUILD_PACKAGES = libbenchmark-dev
BENCH_PACKAGES = dialog
BENCH_BUILD ?= $(BUILD)-bench
SAN_BUILD ?= $(BUILD)-sanitize

# The fuzzers need clang and its libFuzzer runtime besides.
FUZZ_PACKAGES = clang libclang-rt-14-dev
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
FUZZERS = input_decoder line_entry tagline_count config_read

.PHONY: all deps deps-run deps-deb configure configure-run build run test format test-sanitize test-load bench fuzz fuzz-load install uninstall deb clean

all: build

deps:
	@sh scripts/ensure-packages $(RUN_PACKAGES) $(TEST_PACKAGES) $(DEB_PACKAGES)

deps-run:
	@sh scripts/ensure-packages $(RUN_PACKAGES)

deps-deb:
	@sh scripts/ensure-packages $(RUN_PACKAGES) $(DEB_PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAV_WERROR=$(WERROR) -DBUILD_TESTING=ON >/dev/null

# The program alone: a new build tree leaves the tests out (they need the
# test packages); one that has them keeps them.
configure-run: deps-run
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAV_WERROR=$(WERROR) \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF) >/dev/null

build: configure
	@$(QUIET_BUILD) $(BUILD) $(JOBS)

# Only the program: the tests are built by make test.
run: configure-run
	@$(QUIET_BUILD) $(BUILD) $(JOBS) --target tavcfg
	@./$(BUILD)/tavcfg

install: configure-run
	@$(QUIET_BUILD) $(BUILD) $(JOBS) --target tavcfg
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# Only the files make install puts there: the directories, shared with other
# programs, stay (the program's own share/doc/tavcfg goes once empty).
uninstall:
	@for f in $(INSTALLED); do \
	  if [ -e "$(DESTDIR)$(PREFIX)/$$f" ]; then rm -f "$(DESTDIR)$(PREFIX)/$$f" && echo "-- Removed: $(DESTDIR)$(PREFIX)/$$f"; fi; \
	done
	@rmdir "$(DESTDIR)$(PREFIX)/share/doc/tavcfg" 2>/dev/null || true

deb: deps-deb
	@sh scripts/make-deb . $(DEB_DIR) $(JOBS)

test: build
	@$(UNDER_LOAD) sh scripts/run-tests $(BUILD) $(JOBS) "unit, behaviour and end-to-end tests"
	@$(MAKE) --no-print-directory test-sanitize

test-load:
	@$(MAKE) --no-print-directory test LOAD=1

# The unit and behaviour tests under AddressSanitizer and UBSan (the
# end-to-end tests drive the normal build in a terminal).
test-sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTAV_SANITIZE=ON -DTAV_WERROR=$(WERROR) >/dev/null
	@$(QUIET_BUILD) $(SAN_BUILD) $(JOBS)
	@$(UNDER_LOAD) sh scripts/run-tests $(SAN_BUILD) $(JOBS) "unit and behaviour tests under AddressSanitizer and UBSan" -LE e2e

bench: deps
	@sh scripts/ensure-packages $(BENCH_BUILD_PACKAGES)
	@sh scripts/ensure-packages $(BENCH_PACKAGES) || \
	  echo "make bench: without $(BENCH_PACKAGES) the comparison with dialog --form is skipped"
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAV_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@sh bench/run.sh $(BENCH_BUILD)

fuzz:
	@sh scripts/ensure-packages $(RUN_PACKAGES) $(TEST_PACKAGES) $(FUZZ_PACKAGES)
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTAV_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZERS:%=%_fuzz)
	@$(UNDER_LOAD) sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZERS)

fuzz-load:
	@$(MAKE) --no-print-directory fuzz LOAD=1

format:
	@git ls-files '*.cpp' '*.h' '*.inc' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
