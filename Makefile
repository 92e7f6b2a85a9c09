# Every target goes through scripts/install-deps, so a fresh machine needs nothing else.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run bench fuzz fuzz-run install package clean

deps:
	@bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# A test that hangs fails with its name after 15 minutes rather than holding the whole run.
test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 900 -j $(JOBS)

run: build
	$(BUILD)/app/tamborel

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMBOREL_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bash bench/run-all build-bench

fuzz: deps
	CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBOREL_FUZZ=ON -DTAMBOREL_GUI=OFF \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-sanitize-recover=all"
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets

FUZZ_SECONDS ?= 60
fuzz-run: fuzz
	bash fuzz/run-all build-fuzz $(FUZZ_SECONDS)

install: build
	cmake --install $(BUILD)
	cmake --install $(BUILD) --component python

package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
