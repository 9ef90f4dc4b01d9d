# dar-od: top-level commands. `make run` and `make test` install whatever
# Debian packages are missing first.
JOBS ?= $(shell nproc)
TEST_DIR := build/test
RUN_DIR := build/release

.PHONY: all deps run test fuzz bench build format clean

all: build

deps:
	@./scripts/install-deps.sh

build: deps
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAROD_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS)

run: build
	./scripts/run-nested.sh $(RUN_DIR)

test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDAROD_SANITIZE=ON -DDAROD_SHARED_LIBS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 300
	./scripts/run-fuzz.sh

fuzz: deps
	./scripts/run-fuzz.sh

bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDAROD_TESTS=OFF -DDAROD_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	./scripts/run-bench.sh build/bench

format: deps
	./scripts/check-format.sh -i

clean:
	rm -rf build
