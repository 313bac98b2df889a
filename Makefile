# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test test-asan clean format

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

configure: deps $(BUILD)/build.ninja

build: configure
	@start=$$(date +%s); cmake --build $(BUILD) -j $(JOBS); rc=$$?; \
	 echo "build time: $$(( $$(date +%s) - start )) s"; exit $$rc

run: build
	$(BUILD)/src/app/zvedit

test: build
	bash scripts/test-env.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The test suites built with AddressSanitizer and UndefinedBehaviorSanitizer (no app, no benchmarks).
test-asan: deps
	@start=$$(date +%s); \
	 cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON -DZV_BUILD_APP=OFF -DZV_BUILD_BENCH=OFF && \
	 cmake --build $(BUILD_ASAN) -j $(JOBS); rc=$$?; echo "sanitizer build time: $$(( $$(date +%s) - start )) s"; \
	 [ $$rc -eq 0 ] || exit $$rc; \
	 ZV_SANITIZER_RUN=1 bash scripts/test-env.sh ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
