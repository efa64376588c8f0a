# make run: set up, build the program (Release), run the bundled examples.  make test: set up, build
# everything (program and tests), run every test.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: deps build run test clean bench sanitize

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

# make sanitize: the whole suite built with the address and undefined-behaviour sanitizers in its own
# folder; any sanitizer report, in a test or in a program a test starts, fails the run.
SAN_BUILD ?= build-sanitize
# The sanitized tests run several times slower than the Release ones (300 s limit each).
SAN_TIMEOUT ?= 1800
# A compiler launcher (ccache) set in the environment is passed on at every configure, not only the first.
SAN_LAUNCHER := $(foreach l,C CXX,$(if $(CMAKE_$(l)_COMPILER_LAUNCHER),-DCMAKE_$(l)_COMPILER_LAUNCHER=$(CMAKE_$(l)_COMPILER_LAUNCHER)))
SAN_FLAGS := -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
# The instrumentation makes GCC warn of maybe-uninitialized members inside the standard library's
# std::regex; the Release build keeps that warning.
SAN_WARN := -Wno-maybe-uninitialized
# Exported to the tests and every program they start; a report there exits with status 86, which
# no test expects. alloc_dealloc_mismatch=0: the standard library's std::stable_sort frees its
# temporary buffer in a way this compiler's address sanitizer reports as a mismatch (operator new
# vs free), and its suppression files cannot name that kind of report.
# Leaks: tests/sanitize.supp names Open MPI's own allocations; fast_unwind_on_malloc=0 takes their
# stacks through the plug-in modules Open MPI unloads at MPI_Finalize, so the names can match.
# intercept_tls_get_addr=0: with it the leak check's tracer can crash at exit reading the dynamic
# thread-local storage of the OpenMP and HDF5 threads ("Tracer caught signal 11").
sanitize: export ASAN_OPTIONS = halt_on_error=1:exitcode=86:detect_leaks=1:alloc_dealloc_mismatch=0:fast_unwind_on_malloc=0:intercept_tls_get_addr=0
sanitize: export LSAN_OPTIONS = suppressions=$(CURDIR)/tests/sanitize.supp
sanitize: export UBSAN_OPTIONS = halt_on_error=1:print_stacktrace=1:exitcode=86
sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$(SAN_FLAGS)" \
	  -DCMAKE_CXX_FLAGS="$(SAN_FLAGS) $(SAN_WARN)" -DCMAKE_EXE_LINKER_FLAGS="$(SAN_FLAGS)" \
	  -DTQR_TEST_TIMEOUT=$(SAN_TIMEOUT) $(SAN_LAUNCHER)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
