# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test sanitizer-build test-asan test-locale fuzz clean format install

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

# Installs the editor, its resources, the desktop launcher and the .zvp file type under PREFIX.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

test: build
	bash scripts/test-env.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The checked build: clang with AddressSanitizer and UndefinedBehaviorSanitizer, every library also
# instrumented for libFuzzer's coverage (fuzzer-no-link), so the sanitizer suites and the fuzz
# targets come from one configuration and one compile of the libraries. No app, no benchmarks.
# Libraries at -O1 (the fuzz targets need the speed; the suites take -O1 from tests/CMakeLists.txt).
# Line tables are all a sanitizer or crash report needs; full debug information in a hundred test
# programs takes tens of gigabytes.
# SANITIZER_SCOPE picks the suites (tests/CMakeLists.txt): `all` (ZV_SANITIZER_SUITES: the engine,
# data, platform and timeline-model suites and the readers of outside input of the other folders)
# or `below-windows` (ZV_SANITIZER_SUITES_BELOW_WINDOWS: those whose libraries are below the window
# layer, for machines with few cores). The window suites run in `make test`.
BUILD_ASAN      ?= build-san
SANITIZER_SCOPE ?= all
SAN_FLAGS       := -O1 -g1 -fsanitize=fuzzer-no-link
sanitizer-build: deps
	@start=$$(date +%s); \
	 CC=clang CXX=clang++ cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	   -DCMAKE_C_FLAGS_DEBUG="$(SAN_FLAGS)" -DCMAKE_CXX_FLAGS_DEBUG="$(SAN_FLAGS)" \
	   -DZV_SANITIZE=ON -DZV_SANITIZER_SCOPE=$(SANITIZER_SCOPE) -DZV_BUILD_APP=OFF -DZV_BUILD_BENCH=OFF && \
	 cmake --build $(BUILD_ASAN) -j $(JOBS) --target all fuzz_project_reader fuzz_seed_writer $(addprefix fuzz_,$(FUZZ_INPUTS)); \
	 rc=$$?; echo "sanitizer build time: $$(( $$(date +%s) - start )) s"; exit $$rc

test-asan: sanitizer-build
	ZV_SANITIZER_RUN=1 bash scripts/test-env.sh ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

# The suites that read and write numbers, under a comma-decimal locale that the test main keeps
# (numbers in project files, JSON, property lists and engine properties must keep their dot).
LOCALE_SUITES ?= platform_test_storage|data_test_project_file|data_test_project_reader|engine_test_compose|engine_test_fx_
test-locale: build
	ZV_COMMA_LOCALE=1 bash scripts/test-env.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -R '$(LOCALE_SUITES)'

# The libFuzzer targets (project reader, settings, recent list and covers, catalogue replies, local-media
# index) from the checked build above, run on their seeds for FUZZ_SECONDS in all (the project
# reader gets a third, the others share the rest). Corpus and working files stay in the build tree.
FUZZ_SECONDS ?= 60
FUZZ_INPUTS  := settings recentList recentCovers catalogueReply localIndex
fuzz: sanitizer-build
	rm -rf $(BUILD_ASAN)/corpus $(BUILD_ASAN)/work && mkdir -p $(BUILD_ASAN)/corpus/project $(BUILD_ASAN)/work
	ZV_FUZZ_ROOT=$(abspath $(BUILD_ASAN))/work ASAN_OPTIONS=detect_leaks=0 bash scripts/test-env.sh \
	  $(BUILD_ASAN)/tests/fuzz/fuzz_seed_writer $(BUILD_ASAN)/corpus/project
	ZV_FUZZ_ROOT=$(abspath $(BUILD_ASAN))/work bash scripts/test-env.sh sh -c ' \
	  $(BUILD_ASAN)/tests/fuzz/fuzz_project_reader -max_total_time=$$(( $(FUZZ_SECONDS) / 3 )) -timeout=10 \
	    -rss_limit_mb=4096 $(BUILD_ASAN)/corpus/project && \
	  each=$$(( $(FUZZ_SECONDS) * 2 / 3 / $(words $(FUZZ_INPUTS)) )); [ $$each -gt 0 ] || each=1; \
	  for input in $(FUZZ_INPUTS); do \
	    $(BUILD_ASAN)/tests/fuzz/fuzz_$$input -max_total_time=$$each -timeout=10 \
	      -rss_limit_mb=4096 $(BUILD_ASAN)/corpus/$$input || exit 1; \
	  done'

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
