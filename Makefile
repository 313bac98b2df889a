# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test test-asan test-asan-fuzz journey-asan test-locale fuzz clean format install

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

# The suites where memory errors can hide (the engine, data, platform and timeline-model suites and
# the readers of outside input: ZV_SANITIZER_SUITES in tests/CMakeLists.txt) built with
# AddressSanitizer and UndefinedBehaviorSanitizer (no app, no benchmarks); the window suites run in
# `make test`. SANITIZER_SCOPE=below-windows keeps to the suites whose libraries lie below the window
# layer (ZV_SANITIZER_SUITES_BELOW_WINDOWS), for machines with few cores.
# Line tables are all a sanitizer report needs; full debug information in a hundred statically
# linked test programs takes tens of gigabytes.
SANITIZER_SCOPE ?= all
test-asan: deps
	@start=$$(date +%s); \
	 cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
	   -DZV_SANITIZE=ON -DZV_SANITIZER_SCOPE=$(SANITIZER_SCOPE) -DZV_BUILD_APP=OFF -DZV_BUILD_BENCH=OFF && \
	 cmake --build $(BUILD_ASAN) -j $(JOBS); rc=$$?; echo "sanitizer build time: $$(( $$(date +%s) - start )) s"; \
	 [ $$rc -eq 0 ] || exit $$rc; \
	 ZV_SANITIZER_RUN=1 bash scripts/test-env.sh ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

# The editor and the journey built with AddressSanitizer and UndefinedBehaviorSanitizer (optimised,
# line tables only) in their own tree, and the journey's control sweep run on that editor: a use after
# free or undefined behaviour in the windows aborts the editor, and the sweep fails naming the step.
# Leak checking is off (the editor's libraries keep what they allocate until exit); the main-thread
# watchdog's limit is lifted, since sanitized turns are slower and the sweep judges behaviour.
# `make test-asan-fuzz SANITIZED_SWEEP=1` runs the same sweep from the instrumented tree instead.
BUILD_JOURNEY_ASAN ?= build-journey-asan
define sanitized_sweep
	ZV_SANITIZER_RUN=1 ZV_DETECT_LEAKS=0 ZV_STRICT_STRINGS=0 ZV_MAIN_TURN_LIMIT_MS=600000 bash scripts/test-env.sh \
	  ctest --test-dir $(1) --output-on-failure -R '^journey_sweep$$'
endef
journey-asan: deps
	@start=$$(date +%s); \
	 cmake -S . -B $(BUILD_JOURNEY_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_SANITIZE=ON \
	   -DZV_BUILD_BENCH=OFF && \
	 cmake --build $(BUILD_JOURNEY_ASAN) -j $(JOBS) --target journey; rc=$$?; \
	 echo "sanitized editor build time: $$(( $$(date +%s) - start )) s"; [ $$rc -eq 0 ] || exit $$rc
	$(call sanitized_sweep,$(BUILD_JOURNEY_ASAN))

# The suites that read and write numbers, under a comma-decimal locale that the test main keeps
# (numbers in project files, JSON, property lists and engine properties must keep their dot).
LOCALE_SUITES ?= platform_test_storage|data_test_project_file|data_test_project_reader|engine_test_compose|engine_test_fx_
test-locale: build
	ZV_COMMA_LOCALE=1 bash scripts/test-env.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -R '$(LOCALE_SUITES)'

# The libFuzzer targets (project reader, settings, recent list and covers, catalogue replies,
# local-media index, own-music list, style presets, subtitle pieces, text templates), built with
# clang, every library instrumented for coverage and checked with ASan and UBSan, and run on their
# seeds for FUZZ_SECONDS in all (the project reader gets a third, the others share the rest).
# Corpus and working files stay in the build tree.
# Line tables are all a crash report needs, and cost a fraction of full debug information to build;
# -O1, the level libFuzzer's own guide builds with, compiles the instrumented libraries faster than -O2.
BUILD_FUZZ   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_INPUTS  := settings recentList recentCovers catalogueReply localIndex ownMusicList styleList subtitlePiece textTemplate
FUZZ_TARGETS := fuzz_project_reader fuzz_seed_writer $(addprefix fuzz_,$(FUZZ_INPUTS))
# The instrumented tree holds the editor only for the sanitized sweep (test-asan-fuzz below).
SANITIZED_SWEEP ?= 0
FUZZ_APP     := $(if $(filter 1,$(SANITIZED_SWEEP)),ON,OFF)
FUZZ_FLAGS   := -O1 -g1 -DNDEBUG -fsanitize=fuzzer-no-link,address,undefined
FUZZ_CONFIG  := CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(FUZZ_FLAGS)" \
  -DZV_BUILD_APP=$(FUZZ_APP) -DZV_BUILD_BENCH=OFF -DZV_BUILD_TESTS=ON
# Writes the seed corpus and runs every target on it.
define fuzz_run
	rm -rf $(BUILD_FUZZ)/corpus $(BUILD_FUZZ)/work && mkdir -p $(BUILD_FUZZ)/corpus/project $(BUILD_FUZZ)/work
	ZV_FUZZ_ROOT=$(abspath $(BUILD_FUZZ))/work ASAN_OPTIONS=detect_leaks=0 bash scripts/test-env.sh \
	  $(BUILD_FUZZ)/tests/fuzz/fuzz_seed_writer $(BUILD_FUZZ)/corpus/project
	ZV_FUZZ_ROOT=$(abspath $(BUILD_FUZZ))/work bash scripts/test-env.sh sh -c ' \
	  $(BUILD_FUZZ)/tests/fuzz/fuzz_project_reader -max_total_time=$$(( $(FUZZ_SECONDS) / 3 )) -timeout=10 \
	    -rss_limit_mb=4096 $(BUILD_FUZZ)/corpus/project && \
	  for input in $(FUZZ_INPUTS); do \
	    $(BUILD_FUZZ)/tests/fuzz/fuzz_$$input -max_total_time=$$(( $(FUZZ_SECONDS) * 2 / 3 / $(words $(FUZZ_INPUTS)) )) -timeout=10 \
	      -rss_limit_mb=4096 $(BUILD_FUZZ)/corpus/$$input || exit 1; \
	  done'
endef
fuzz: deps
	$(FUZZ_CONFIG)
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target $(FUZZ_TARGETS)
	$(fuzz_run)

# The sanitizer suites and the fuzz targets from one instrumented tree: the fuzz configuration
# (clang, -O1, ASan, UBSan and libFuzzer's coverage) with the sanitizer build's suites of
# SANITIZER_SCOPE, so every library is compiled once for both. With SANITIZED_SWEEP=1 the tree also
# holds the editor and the journey, and the journey's control sweep runs on that editor (as in
# journey-asan) without a third build of the libraries.
test-asan-fuzz: deps
	@start=$$(date +%s); \
	 $(FUZZ_CONFIG) -DZV_SANITIZE=ON -DZV_SANITIZER_SCOPE=$(SANITIZER_SCOPE) && \
	 cmake --build $(BUILD_FUZZ) -j $(JOBS) && \
	 { [ "$(SANITIZED_SWEEP)" != 1 ] || cmake --build $(BUILD_FUZZ) -j $(JOBS) --target journey; }; rc=$$?; \
	 echo "instrumented build time: $$(( $$(date +%s) - start )) s"; [ $$rc -eq 0 ] || exit $$rc
	ZV_SANITIZER_RUN=1 bash scripts/test-env.sh ctest --test-dir $(BUILD_FUZZ) --output-on-failure -j $(JOBS) -LE journey
	$(fuzz_run)
	$(if $(filter 1,$(SANITIZED_SWEEP)),$(call sanitized_sweep,$(BUILD_FUZZ)))

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ)
