# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands of the README, and the ones developers use day to day.
BUILD       ?= build
ASAN_BUILD  ?= build-asan
TSAN_BUILD  ?= build-tsan
FUZZ_BUILD  ?= build-fuzz
FUZZ_SECONDS ?= 60
PACKAGE_BUILD ?= build-package
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?=
# Developer and CI builds treat our warnings as errors; plain CMake does not.
WERROR      = -DCMAKE_COMPILE_WARNING_AS_ERROR=ON

.PHONY: all deps configure build run test asan tsan fuzz bench quality lint format clean package package-check

all: build

deps:
	./scripts/install-deps

# Configures once; later builds re-run CMake by themselves when a CMakeLists
# changes. New CMAKE_FLAGS configure again.
configure: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ] || [ -n "$(CMAKE_FLAGS)" ]; then \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) $(CMAKE_FLAGS); fi

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Builds and starts the program (files given as FILES="a.jpg b.png" are opened).
run: build
	./scripts/run-app $(BUILD) $(FILES)

# Installs what is missing, builds and runs every test.
test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug $(WERROR) -DKALVIO_SANITIZE=ON -DKALVIO_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:fast_unwind_on_malloc=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j$(JOBS)

# Under ThreadSanitizer: the test programs labelled "tsan" (the engine, the
# batch runner and totals, the window's worker, selection loader and views,
# the history log). Debian's Qt is not built for it: tests/support/tsan.supp
# says how calls inside Qt are left out, and MainThreadCall marks our
# hand-offs through Qt.
TSAN_TARGETS = engineTests pipelineThreadTests prefsThreadTests viewsTests appThreadTests
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) -DKALVIO_TSAN=ON \
	  -DKALVIO_BUILD_APP=ON -DKALVIO_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j$(JOBS) --target $(TSAN_TARGETS)
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/support/tsan.supp \
	  ctest -L tsan --output-on-failure -j$(JOBS)

# The fuzz targets under libFuzzer (clang) with ASan + UBSan, each for
# FUZZ_SECONDS; what they find is kept in build-fuzz/fuzz-artifacts.
fuzz:
	KALVIO_FUZZ_TOOLS=1 ./scripts/install-deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKALVIO_FUZZ=ON -DKALVIO_BUILD_TESTS=OFF -DKALVIO_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target ImageSourceFuzz OptimizeFuzz
	./scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	KALVIO_BENCH_TOOLS=1 ./scripts/install-deps
	./scripts/bench $(BUILD)

# How the outputs look: Kalvio's default and Same look at targets 1.0 and 2.0
# against plain libjpeg-turbo and mozjpeg (sharp's, installed with npm into
# the build folder only for this) at qualities 20-99, scored with butteraugli
# at 255 nits (Kalvio's scale) and 80 nits, SSIM and SSIMULACRA on the shared
# camera photos (greyscale_concert.jpg is the low-key one); then
# kalvio-optimize's choices (look distances, resizing, lossless, byte limits)
# against vips, ImageMagick, jpegtran and jpegoptim, scored by libjxl's
# butteraugli_main and ssimulacra_main (orientation_6.jpg shows how the
# lossless rewrites treat a turned photo).
QUALITY_PHOTOS = canon_eos_5d_mark_iii_22mp.jpg canon_eos_50d_adobe_rgb.jpg nikon_d750_small.jpg \
  nikon_d800e_display_p3.jpg greyscale_concert.jpg
QUALITY_NODE = $(BUILD)/quality-peers
quality: configure
	KALVIO_QUALITY_TOOLS=1 ./scripts/install-deps
	cmake -S . -B $(BUILD) -DKALVIO_BUILD_QUALITY=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS) --target kalvio-quality kalvio-optimize
	mkdir -p $(QUALITY_NODE)
	cp quality/package.json quality/package-lock.json $(QUALITY_NODE)/
	cd $(QUALITY_NODE) && npm ci --no-audit --no-fund --ignore-scripts
	NODE_PATH=$(abspath $(QUALITY_NODE))/node_modules $(BUILD)/quality/kalvio-quality \
	  --mozjpeg quality/mozjpeg-curve.js --ssimulacra /usr/bin/ssimulacra_main \
	  --target-look 1.0 --target-look 2.0 $(addprefix tests/photos/,$(QUALITY_PHOTOS))
	./scripts/quality-choices $(BUILD) $(addprefix tests/photos/,$(QUALITY_PHOTOS) orientation_6.jpg)

# The Debian package (build-package/kalvio_*.deb): a release build in its own
# folder, with its tests built and run first, as a distribution's package
# build does (the tests are not installed), and as it does, without warnings
# as errors.
package:
	KALVIO_PACKAGE_TOOLS=1 ./scripts/install-deps
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DKALVIO_BUILD_TESTS=ON -DKALVIO_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j$(JOBS)
	cd $(PACKAGE_BUILD) && ctest --output-on-failure -j$(JOBS)
	rm -f $(PACKAGE_BUILD)/kalvio_*.deb
	cd $(PACKAGE_BUILD) && cpack -G DEB

# Builds the package, installs it, starts both programs and removes it again.
package-check:
	./scripts/package-check $(PACKAGE_BUILD)

lint:
	./scripts/lint

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
