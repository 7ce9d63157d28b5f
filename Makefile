# make run [FILES=...]   set up, build optimised, start the program
# make test              set up, build with sanitizers, run every test
# make bench             set up, build optimised, run the benchmarks
# make fuzz              build the libFuzzer targets with clang

JOBS   ?= $(shell nproc)
FILES  ?=
GEN    := -G Ninja
# Line tables are all the sanitizer reports need; full debug info made the
# test tree several gigabytes.
TEST_CXXFLAGS ?= -O2 -g1 -DNDEBUG

.PHONY: setup run build test bench fuzz clean

setup:
	@bash tools/setup.sh

build: setup
	cmake -S . -B build/release $(GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS)

run: build
	./build/release/shell/win/vistrel $(FILES)

test: setup
	cmake -S . -B build/test $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVISTREL_SANITIZE=ON \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(TEST_CXXFLAGS)"
	cmake --build build/test -j $(JOBS)
	cd build/test && QT_QPA_PLATFORM=offscreen VISTREL_REQUIRE_TOOLS=1 ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

fuzz: setup
	cmake -S . -B build/fuzz $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DVISTREL_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS) --target fuzz_all

clean:
	rm -rf build
