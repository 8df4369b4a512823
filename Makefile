BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 600
JOBS ?= $(shell nproc)

.PHONY: run test build deps configure clean fuzz

run: build
	./$(BUILD_DIR)/src/player

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure: deps
	@test -f $(BUILD_DIR)/build.ninja || cmake -S . -B $(BUILD_DIR) -G Ninja

deps:
	@bash scripts/install-deps.sh

# The fuzzer starts from the stream the normal build lays out; its own tree renders nothing.
fuzz: build
	@test -f $(FUZZ_DIR)/build.ninja || \
		CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DPLAYER_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	bash fuzz/run_fuzzer.sh $(FUZZ_DIR)/fuzz/window_description_fuzzer \
		$(BUILD_DIR)/src/window_description/window_description.bin $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
