# The build trees are the presets of CMakePresets.json; these name their folders, and a tree
# that takes from the default one is told where that one is.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz
WINDOWS_DIR ?= build-windows
# The browser build's tree, when there is one.
WEB_DIR ?= build-web
# Libraries built for another system, kept apart from the trees: make clean leaves them.
DEPS_DIR ?= build-deps
WINDOWS_DEPS_DIR ?= $(DEPS_DIR)/windows
WEB_DEPS_DIR ?= $(DEPS_DIR)/web
# The static SDL2 the Linux player links.
LINUX_DEPS_DIR ?= $(DEPS_DIR)/linux
OWN_SDL = -DPLAYER_SDL_PREFIX=$(abspath $(LINUX_DEPS_DIR))/prefix
FUZZ_SECONDS ?= 600
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

NATIVE_TOOLS = -DPLAYER_NATIVE_TOOLS=$(abspath $(BUILD_DIR))/native-tools.cmake

.PHONY: run player build test unit sanitize tsan fuzz bench install package clean distclean \
	windows windows-deps package-windows test-windows web web-deps test-web bench-web

run: player
	$(BUILD_DIR)/src/player

# The player alone, and the generators it is built with; a tree it configures has no tests.
player:
	@bash scripts/install-deps.sh run
	@bash scripts/linux_deps.sh $(LINUX_DEPS_DIR) $(JOBS)
	@grep -q '^PLAYER_SDL_PREFIX:PATH=.' $(BUILD_DIR)/CMakeCache.txt 2>/dev/null || \
		cmake --preset default -B $(BUILD_DIR) -DPLAYER_TESTS=OFF $(OWN_SDL)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target player

# Everything of the default tree: the player, the tools, the tests and the benchmarks.
build:
	@bash scripts/install-deps.sh test
	@bash scripts/linux_deps.sh $(LINUX_DEPS_DIR) $(JOBS)
	@(grep -qx 'PLAYER_TESTS:BOOL=ON' $(BUILD_DIR)/CMakeCache.txt && \
		grep -q '^PLAYER_SDL_PREFIX:PATH=.' $(BUILD_DIR)/CMakeCache.txt) 2>/dev/null || \
		cmake --preset default -B $(BUILD_DIR) -DPLAYER_TESTS=ON $(OWN_SDL)
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The unit tests alone: no display, no window, no package.
unit: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -L unit

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: build
	@bash scripts/install-deps.sh sanitize
	bash scripts/sanitize.sh address $(BUILD_DIR) $(SANITIZE_DIR) $(JOBS)

# The unit and end-to-end tests again, built with ThreadSanitizer.
tsan: build
	@bash scripts/install-deps.sh sanitize
	bash scripts/sanitize.sh thread $(BUILD_DIR) $(TSAN_DIR) $(JOBS)

# Start-up, decoding, memory and pace of the player, each beside a reference in the same run,
# under a private X server. Figures mean most on a quiet machine.
bench: build
	@bash scripts/install-deps.sh bench
	$(BUILD_DIR)/bench/startup_bench $(BUILD_DIR)/src/player $(BUILD_DIR)/bench/bare_viewer \
		$(BUILD_DIR)/bench/bare_xlib_viewer

# The program with its desktop entry, metadata, manual page and icons, under PREFIX.
install: player
	cmake --build $(BUILD_DIR) -j $(JOBS) --target icons
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package of the same files, in $(BUILD_DIR)/package.
package: player
	@bash scripts/install-deps.sh package
	cmake --build $(BUILD_DIR) -j $(JOBS) --target icons
	cd $(BUILD_DIR) && cpack --config CPackConfig.cmake

# Each fuzz target runs FUZZ_SECONDS: the stream's starts from the stream the normal build lays
# out, the events' from the scripts the normal build writes; the fuzz tree renders nothing.
fuzz: player
	@bash scripts/install-deps.sh fuzz
	cmake --build $(BUILD_DIR) -j $(JOBS) --target fuzz_seeds event_fuzz_seeds
	@test -f $(FUZZ_DIR)/build.ninja || cmake --preset fuzz -B $(FUZZ_DIR) $(OWN_SDL)
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	bash fuzz/run_fuzzer.sh $(FUZZ_DIR)/fuzz/window_description_fuzzer \
		$(FUZZ_DIR)/window_description $(FUZZ_SECONDS) $(BUILD_DIR)/fuzz/seeds \
		fuzz/window_description.dict $(BUILD_DIR)/src/window_description/window_description.bin
	bash fuzz/run_fuzzer.sh $(FUZZ_DIR)/fuzz/event_fuzzer \
		$(FUZZ_DIR)/events $(FUZZ_SECONDS) $(BUILD_DIR)/fuzz/event_seeds

# The player cross-built for 64-bit Windows: $(WINDOWS_DIR)/src/quandelmirot.exe, statically
# linked. Its build-time generators are the default tree's, which builds them first; its
# libraries are built once, from Debian's sources, into $(WINDOWS_DEPS_DIR).
windows: player windows-deps
	cmake --build $(BUILD_DIR) -j $(JOBS) --target native_tools
	@test -f $(WINDOWS_DIR)/build.ninja || cmake --preset windows -B $(WINDOWS_DIR) \
		-DCMAKE_FIND_ROOT_PATH=$(abspath $(WINDOWS_DEPS_DIR))/prefix $(NATIVE_TOOLS)
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

windows-deps:
	@bash scripts/install-deps.sh windows
	bash scripts/windows_deps.sh $(WINDOWS_DEPS_DIR) $(JOBS)

# The Windows packages in $(WINDOWS_DIR)/package: a portable zip of the program and a read-me,
# and an installer.
package-windows: windows
	cmake --build $(WINDOWS_DIR) --target package_windows

# The Windows build's tests under Wine in fresh Wine prefixes: the unit tests, then the program,
# its installer and its zip end to end on private X servers, by the default tree's e2e_wine_tests
# (hence its tests first).
test-windows: build package-windows
	@grep -q 'e2e\.wine' $(WINDOWS_DIR)/tests/CTestTestfile.cmake || \
		{ echo "test-windows: $(WINDOWS_DIR) has no e2e.wine"; exit 1; }
	bash scripts/windows_tests.sh $(WINDOWS_DIR) $(JOBS)

# The player in a web page, built with Emscripten: the site in $(WEB_DIR)/site (index.html, the
# program's .js and .wasm) and the single file that plays from disk, quandelmirot.html. Its
# build-time generators are the default tree's, which builds them first; its libraries are built
# once, from Debian's sources, into $(WEB_DEPS_DIR).
web: player web-deps
	cmake --build $(BUILD_DIR) -j $(JOBS) --target native_tools
	bash scripts/web_build.sh $(WEB_DIR) $(abspath $(WEB_DEPS_DIR))/prefix \
		$(abspath $(BUILD_DIR))/native-tools.cmake $(JOBS)

web-deps:
	@bash scripts/install-deps.sh web
	bash scripts/web_deps.sh $(WEB_DEPS_DIR) $(JOBS)

# The site served on 127.0.0.1 and driven in Debian's headless Chromium, every frame on the
# canvas compared with the default tree's decoding (hence its tests first).
test-web: build web
	@bash scripts/install-deps.sh web-test
	bash scripts/web_tests.sh $(BUILD_DIR) $(WEB_DIR) $(JOBS)

# The player's page beside a page that shows frame 0 as an <img>, in the same headless Chromium:
# navigation to frame 0, the site's bytes and the page's peak memory.
bench-web: build web
	@bash scripts/install-deps.sh web-test
	mkdir -p $(WEB_DIR)/references
	$(BUILD_DIR)/tests/web/web_reference_frames $(WEB_DIR)/references
	WEB_SITE=$(abspath $(WEB_DIR))/site WEB_REFERENCES=$(abspath $(WEB_DIR))/references \
		node bench/web_bench.mjs

# The build trees; the libraries built for other systems stay, for they take minutes to build.
clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TSAN_DIR) $(FUZZ_DIR) $(WINDOWS_DIR) $(WEB_DIR)

distclean: clean
	rm -rf $(WINDOWS_DEPS_DIR) $(WEB_DEPS_DIR) $(DEPS_DIR)
