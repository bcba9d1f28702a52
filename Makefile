# The two commands of the README: `make run` and `make test`. Each installs the
# Debian packages it is missing, configures, builds, and runs.

BUILD ?= build
JOBS ?= $(shell nproc)
SAMPLE ?= samples/sample.fnt
FONT ?= $(SAMPLE)

# What building the program needs from Debian, and what the tests add. kitty
# finds OpenGL at run time, so Mesa's software renderer is named here. The
# BDF test runs FontForge, bdftopcf, pcf2bdf and otf2bdf on the X11 fonts and
# DejaVu. The interpreter test runs the shared games in ScummVM and edits
# BDF fonts with Python.
BUILD_PACKAGES = cmake ninja-build g++ libsdl2-dev zlib1g-dev
TEST_PACKAGES = libgtest-dev libpng-dev xvfb xauth xdotool imagemagick tmux strace kitty xterm libgl1 \
                libgl1-mesa-dri fonts-dejavu-core fontforge python3-fontforge xfonts-utils pcf2bdf \
                otf2bdf xfonts-base scummvm python3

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

# Builds the program alone (no test needs building, nor GoogleTest) and runs
# it in $(BUILD), where temp.wfn lands, on FONT: the bundled sample unless
# given. A relative FONT is taken from the top of the source tree, and handed
# over relative to $(BUILD); an absolute one as it is.
run_font = $(if $(filter /%,$(FONT)),$(FONT),$(shell realpath -m -s --relative-to='$(BUILD)' '$(FONT)'))

run: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target glymmer
	cd $(BUILD) && ./glymmer '$(run_font)'

# The interpreter suite judges the fonts a run writes, not the compiler that
# built it, and runs for a minute: the other trees leave it to make test.
ONCE_ONLY = 'e2e\.interpreter'

# Configures again, so that a tree first configured without GoogleTest gets
# its unit tests once test-deps has installed it. The tests, CI and the
# developers build with warnings as errors; a user's or a packager's build
# only warns.
WERROR = -DGLYMMER_WERROR=ON

test: test-deps configure
	cmake -S . -B $(BUILD) $(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Builds with the benchmarks in its own tree and measures the performance
# goals side by side with their floors (bench/run installs what it needs).
bench:
	bench/run

clean:
	rm -rf $(BUILD)

# Reliability: the fuzz targets, the test suite under sanitizers, and a leak
# check of the program itself. Each builds in a tree of its own.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# A long campaign outside CI: every target in turn, FUZZ_JOBS processes side
# by side for FUZZ_LONG_SECONDS each, the corpus kept in $(FUZZ_BUILD)/corpus.
FUZZ_LONG_SECONDS ?= 3600
FUZZ_JOBS ?= $(shell nproc)
FUZZ_PACKAGES = clang-14 libclang-rt-14-dev llvm-14
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined,implicit-integer-truncation \
             -fno-sanitize-recover=all -fno-omit-frame-pointer
SANITIZE_BUILD ?= build-asan
SANITIZER_ENV = ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
                LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp:print_suppressions=0

.PHONY: fuzz fuzz-build fuzz-long test-sanitize leak-check

fuzz-build: deps
	@tools/install-packages $(FUZZ_PACKAGES)
	@test -f $(FUZZ_BUILD)/build.ninja || cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	    -DCMAKE_CXX_COMPILER=clang++-14 -DGLYMMER_FUZZ=ON -DGLYMMER_TESTS=OFF $(WERROR) \
	    "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)"
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-long: fuzz-build
	fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_LONG_SECONDS) $(FUZZ_JOBS)

# The whole suite with AddressSanitizer, UBSan (no recovery), LeakSanitizer
# and the library's assertions.
test-sanitize: test-deps
	@test -f $(SANITIZE_BUILD)/build.ninja || cmake -S . -B $(SANITIZE_BUILD) -G Ninja \
	    -DCMAKE_CXX_COMPILER=g++ -DGLYMMER_SANITIZE=ON $(WERROR)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) -E $(ONCE_ONLY)

# The program under Valgrind (linked dynamically, as Valgrind needs to watch
# its heap) on the paths a run can take: nothing
# definitely lost and no read of uninitialised memory.
leak-check: build
	@tools/install-packages valgrind
	fuzz/check-leaks $(BUILD)/glymmer_dynamic

# The same tree built and tested with clang, and the sources checked against
# the committed .clang-format.
CLANG_BUILD ?= build-clang

.PHONY: test-clang format-check

test-clang: test-deps
	@tools/install-packages clang-14
	@test -f $(CLANG_BUILD)/build.ninja || cmake -S . -B $(CLANG_BUILD) -G Ninja \
	    -DCMAKE_CXX_COMPILER=clang++-14 $(WERROR)
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS) -E $(ONCE_ONLY)

format-check:
	@tools/install-packages clang-format
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# Installing, and the Debian package with its checks. The package is built in
# a tree of its own, hardened as Debian builds its packages, so that the
# ordinary build stays the one the benchmarks measure.
PREFIX ?= /usr/local
DEB_BUILD ?= build-deb
MAN_PACKAGES = groff-base man-db
# What building the package needs (CPack's dependency scan runs dpkg-shlibdeps
# and file), and what checking it adds.
DEB_PACKAGES = dpkg-dev file
PACKAGE_CHECK_PACKAGES = lintian strace

.PHONY: install deb package-check install-check man-check

install: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target glymmer_installable
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

deb: deps
	@tools/install-packages $(DEB_PACKAGES)
	@test -f $(DEB_BUILD)/build.ninja || cmake -S . -B $(DEB_BUILD) -G Ninja \
	    -DGLYMMER_DEB=ON -DGLYMMER_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(DEB_BUILD) -j $(JOBS)
	rm -f $(DEB_BUILD)/*.deb
	cd $(DEB_BUILD) && cpack

# lintian clean, the fields apt reads, and the unpacked program converting the
# sample font.
package-check: deb
	@tools/install-packages $(PACKAGE_CHECK_PACKAGES)
	packaging/check-package $(DEB_BUILD)/*.deb $(SAMPLE) $(DEB_BUILD)/glymmer

# make install into a scratch DESTDIR, with a PREFIX of its own.
install-check:
	BUILD=$(BUILD) packaging/check-install $(SAMPLE)

# The manual page without a single warning from groff or from man.
man-check:
	@tools/install-packages $(MAN_PACKAGES)
	packaging/check-man-page docs/*.1
