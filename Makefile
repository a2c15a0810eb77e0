# Top-level commands: `make demo`, `make test`, `make bench`. Each installs what it needs first.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
WINDOWS_BUILD ?= build-windows
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_RUNS ?= 2000
CMAKE_FLAGS ?=
# Medians of five repetitions, ours and the peers interleaved in random order.
BENCH_ARGS ?= --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true
ifneq ($(CI),)
CMAKE_FLAGS += -DNORVEX_WERROR=ON
endif

# Debian packages the build, the tests and the peers need, each with a file that shows it is there.
DEPS := \
  cmake:/usr/bin/cmake \
  g++:/usr/bin/g++ \
  make:/usr/bin/make \
  binutils:/usr/bin/nm \
  pkg-config:/usr/bin/pkg-config \
  libgtest-dev:/usr/include/gtest/gtest.h \
  libgmock-dev:/usr/include/gmock/gmock.h \
  libbenchmark-dev:/usr/include/benchmark/benchmark.h \
  libjpeg62-turbo-dev:/usr/include/jpeglib.h \
  libturbojpeg0-dev:/usr/include/turbojpeg.h \
  libjpeg-turbo-progs:/usr/bin/cjpeg \
  libyuv-dev:/usr/include/libyuv.h \
  ffmpeg:/usr/bin/ffmpeg \
  sox:/usr/bin/sox \
  libavcodec-dev:/usr/include/x86_64-linux-gnu/libavcodec/avcodec.h \
  libswscale-dev:/usr/include/x86_64-linux-gnu/libswscale/swscale.h \
  clang:/usr/bin/clang++ \
  libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a \
  libfltk1.3-dev:/usr/include/FL/Fl.H \
  libx11-dev:/usr/include/X11/Xlib.h \
  xvfb:/usr/bin/Xvfb \
  xdotool:/usr/bin/xdotool \
  xdg-utils:/usr/bin/xdg-open \
  imagemagick:/usr/bin/import \
  g++-mingw-w64-x86-64:/usr/bin/x86_64-w64-mingw32-g++-win32 \
  binutils-mingw-w64-x86-64:/usr/bin/x86_64-w64-mingw32-objdump \
  wine:/usr/bin/wine-stable \
  wine64:/usr/lib/wine/wine64 \
  clang-format-14:/usr/bin/clang-format-14

.PHONY: all deps build windows install camera-frames demo test test-normal test-asan test-fuzz fuzz fuzz-build fuzz-seeds bench \
  check format format-check clean

all: build

deps:
	@missing=""; \
	for d in $(DEPS); do pkg=$${d%%:*}; file=$${d#*:}; \
	  [ -e "$$file" ] || missing="$$missing $$pkg"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  export DEBIAN_FRONTEND=noninteractive; \
	  apt-get update -qq && apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DNORVEX_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD)) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Norvex.dll, Padrigo.exe and the programs of the Wine tests, cross-built with mingw-w64 for 64-bit
# Windows (the Wine tests of `make test` run them beside the Linux build).
windows: deps
	cmake -S windows -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(abspath windows/mingw-w64-x86_64.cmake) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# Rewrites the bundled camera frames from the bundled photograph (the results are committed).
camera-frames: build
	cmake --build $(BUILD) --target make_camera_frames -j $(JOBS)
	$(BUILD)/tools/make_camera_frames data/jpeg/photo-640x480.jpg data/camera

# Installs the library, its header and norvex.pc (and the programs) under PREFIX.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The tour comes last: its contact sheet shows every picture the demo wrote.
demo: build
	cd $(BUILD) && ./norvex_demo
	examples/discora_demo.sh $(BUILD)
	examples/padrigo_demo.sh $(BUILD) .
	$(BUILD)/examples/norvex_library_tour $(BUILD)/demo-out

# The suite a second time with the vector tiers masked off: the C forms alone (the tier tests skip,
# naming the tiers they could not run).
test-normal: build windows
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure
	cd $(BUILD) && NORVEX_CPU_MASK=0 ctest -j $(JOBS) --output-on-failure

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DNORVEX_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest -j $(JOBS) --output-on-failure

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DNORVEX_FUZZ=ON -DNORVEX_TESTS=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS (all at once); `make test` runs a smoke run of each: a fixed
# number of runs (fuzz/smoke-runs, else FUZZ_SMOKE_RUNS) from a fixed seed, no time limit.
fuzz: fuzz-build
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Rebuilds and minimises the kept seed corpora under fuzz/corpus/.
fuzz-seeds: build fuzz-build
	cmake --build $(BUILD) -j $(JOBS) --target norvex_fuzz_seeds
	tools/make_fuzz_seeds.sh $(BUILD) $(FUZZ_BUILD)

test-fuzz: fuzz-build
	FUZZ_RUNS=$(FUZZ_SMOKE_RUNS) fuzz/run.sh $(FUZZ_BUILD) 0

test: format-check test-normal test-asan test-fuzz

# The Linux suite alone (normal and with the vector tiers masked off), without the Windows cross build.
check: deps
	cmake -S . -B $(BUILD) -DNORVEX_WINDOWS_BUILD= $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure
	cd $(BUILD) && NORVEX_CPU_MASK=0 ctest -j $(JOBS) --output-on-failure

# clang-format 14 with the project's .clang-format over the tracked C and C++ sources.
FORMAT_SOURCES = git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' '*.hpp'
format: deps
	$(FORMAT_SOURCES) | xargs -0 clang-format-14 -i
format-check: deps
	$(FORMAT_SOURCES) | xargs -0 clang-format-14 --dry-run -Werror

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DNORVEX_BENCH=ON -DNORVEX_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	cd $(BENCH_BUILD) && ./norvex_bench $(BENCH_ARGS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD)
