# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: deps configure build run test test-sanitize fuzz bench clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_WERROR=ON $(CMAKE_EXTRA) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	@cd $(BUILD)/run && if [ -x ./Tavik ]; then \
	  if [ -d apps/demo ]; then exec ./Tavik demo; else exec ./Tavik; fi; \
	else echo "The program is not built yet: only the libraries, tools and tests exist."; fi

test: build
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 300

test-sanitize:
	@$(MAKE) --no-print-directory test BUILD=build-asan CMAKE_EXTRA=-DTQ_SANITIZE=ON

fuzz: deps
	@scripts/fuzz.sh $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build build-asan build-fuzz
