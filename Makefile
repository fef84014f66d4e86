# The two everyday commands: `make test` and `make run`; `make bench` for the benchmarks.
JOBS ?= $(shell nproc)

.PHONY: deps test test-threads run bench fuzz-smoke clean

deps:
	@scripts/install-deps

test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON -DVANTREL_TESTS=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-threads

# The worker pool, its row bands, the pixel operations split over them, the conversion that writes while it
# reads, the codecs' work on the pool and the thumbnail grid that feeds on it, under ThreadSanitizer (a build
# of those tests only).
test-threads:
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_TSAN=ON -DVANTREL_TESTS=ON
	cmake --build build/tsan -j $(JOBS) --target test_model test_proc test_view test_tools test_io
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" build/tsan/tests/test_model --gtest_filter='ThreadPool*:RowBands*:RowGate*'
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" build/tsan/tests/test_proc --gtest_filter='ParallelIdentity*:Resample.SourceArriving*'
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" build/tsan/tests/test_tools --gtest_filter='ConvertStream*'
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" build/tsan/tests/test_io --gtest_filter='Jpeg.Planes*:Png.Piecewise*:TiffTools.Fax*'
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" QT_QPA_PLATFORM=offscreen build/tsan/tests/test_view --gtest_filter='ThumbGrid*:*ParallelRender*'

# The viewer on the bundled sample picture, or on FILE=...; without a display it says so and fails.
FILE ?= assets/sample.png
run: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF
	cmake --build build/release -j $(JOBS) --target vantrel
	build/release/vantrel "$(FILE)"

bench: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=ON
	cmake --build build/release -j $(JOBS)
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b"; done
	bench/compare build/release
	bench/thumbs-compare build/release
	FORMAT=heic bench/thumbs-compare build/release
	bench/viewer-compare build/release

# Every fuzz target over its seeds, then 20 seconds of new inputs each (clang only); fails on any finding.
FUZZ_SECONDS ?= 20
fuzz-smoke: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF
	cmake --build build/fuzz --target fuzz -j $(JOBS)
	fuzz/make-seeds build/fuzz
	fuzz/run-fuzz build/fuzz $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf build
