# make run: set up, build the program (Release), run the bundled examples.  make test: set up, build
# everything (program and tests), run every test.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: deps build run test clean bench

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target tqr2d
	bash scripts/run-example.sh $(BUILD)/tqr2d

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTQR_BUILD_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target tqr_bench
	$(BUILD)/tqr_bench

clean:
	rm -rf $(BUILD)
