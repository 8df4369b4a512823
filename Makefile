BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz
WINDOWS_DIR ?= build-windows
WEB_DIR ?= build-web
FUZZ_SECONDS ?= 600
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: run test sanitize tsan fuzz bench install package build deps configure clean \
	windows windows-deps package-windows test-windows

run: build
	$(BUILD_DIR)/src/player

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: build
	bash scripts/sanitize.sh address $(BUILD_DIR) $(SANITIZE_DIR) $(JOBS)

# The unit and end-to-end tests again, built with ThreadSanitizer.
tsan: build
	bash scripts/sanitize.sh thread $(BUILD_DIR) $(TSAN_DIR) $(JOBS)

# Start-up, decoding, memory and pace of the player, each beside a reference in the same run,
# under a private X server. Figures mean most on a quiet machine.
bench: build
	$(BUILD_DIR)/bench/startup_bench $(BUILD_DIR)/src/player $(BUILD_DIR)/bench/bare_viewer \
		$(BUILD_DIR)/bench/bare_xlib_viewer

# The program with its desktop entry, metadata, manual page and icons, under PREFIX.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package of the same files, in $(BUILD_DIR)/package.
package: build
	cd $(BUILD_DIR) && cpack --config CPackConfig.cmake

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure: deps
	@test -f $(BUILD_DIR)/build.ninja || cmake -S . -B $(BUILD_DIR) -G Ninja

deps:
	@bash scripts/install-deps.sh

# Each fuzz target runs FUZZ_SECONDS: the stream's starts from the stream the normal build lays
# out, the events' from the scripts the normal build writes; the fuzz tree renders nothing.
fuzz: build
	@test -f $(FUZZ_DIR)/build.ninja || \
		CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DPLAYER_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	bash fuzz/run_fuzzer.sh $(FUZZ_DIR)/fuzz/window_description_fuzzer \
		$(FUZZ_DIR)/window_description $(FUZZ_SECONDS) $(BUILD_DIR)/fuzz/seeds \
		fuzz/window_description.dict $(BUILD_DIR)/src/window_description/window_description.bin
	bash fuzz/run_fuzzer.sh $(FUZZ_DIR)/fuzz/event_fuzzer \
		$(FUZZ_DIR)/events $(FUZZ_SECONDS) $(BUILD_DIR)/fuzz/event_seeds

# The player cross-built for 64-bit Windows: $(WINDOWS_DIR)/src/quandelmirot.exe, statically
# linked. Its build-time generators run in the Linux build; its libraries are built once, from
# Debian's sources, into $(WINDOWS_DIR)/deps.
windows: build windows-deps
	@test -f $(WINDOWS_DIR)/build.ninja || cmake -S . -B $(WINDOWS_DIR) -G Ninja \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
		-DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_FIND_ROOT_PATH=$(abspath $(WINDOWS_DIR))/deps/prefix \
		-DPLAYER_NATIVE_BUILD=$(abspath $(BUILD_DIR))
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

windows-deps: deps
	bash scripts/windows_deps.sh $(WINDOWS_DIR)/deps $(JOBS)

# The Windows packages in $(WINDOWS_DIR)/package: a portable zip of the program and a read-me,
# and an installer.
package-windows: windows
	cmake --build $(WINDOWS_DIR) --target package_windows

# The Windows build's tests under Wine in fresh Wine prefixes: the unit tests, then the program,
# its installer and its zip end to end on private X servers.
test-windows: package-windows
	bash scripts/windows_tests.sh $(WINDOWS_DIR) $(JOBS)

# The player in a web page, built with Emscripten: the site in $(WEB_DIR)/site (index.html, the
# program's .js and .wasm) and the single file that plays from disk, quandelmirot.html. The
# stream and the icon come from the Linux build's generators; the libraries are built once, from
# Debian's sources, into $(WEB_DIR)/deps.
.PHONY: web web-deps
web: configure web-deps
	cmake --build $(BUILD_DIR) -j $(JOBS) --target window_description_data icons
	bash scripts/web_build.sh $(BUILD_DIR) $(WEB_DIR) $(JOBS)

web-deps:
	@bash scripts/install-deps.sh web
	bash scripts/web_deps.sh $(WEB_DIR)/deps $(JOBS)

# The site served on 127.0.0.1 and driven in Debian's headless Chromium, every frame on the
# canvas compared with the Linux build's decoding.
.PHONY: test-web
test-web: web
	@bash scripts/install-deps.sh web-test
	bash scripts/web_tests.sh $(BUILD_DIR) $(WEB_DIR) $(JOBS)

# The player's page beside a page that shows frame 0 as an <img>, in the same headless Chromium:
# navigation to frame 0, the site's bytes and the page's peak memory.
.PHONY: bench-web
bench-web: web
	@bash scripts/install-deps.sh web-test
	cmake --build $(BUILD_DIR) -j $(JOBS) --target web_reference_frames
	mkdir -p $(WEB_DIR)/references
	$(BUILD_DIR)/tests/web/web_reference_frames $(WEB_DIR)/references
	WEB_SITE=$(abspath $(WEB_DIR))/site WEB_REFERENCES=$(abspath $(WEB_DIR))/references \
		node bench/web_bench.mjs

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TSAN_DIR) $(FUZZ_DIR) $(WINDOWS_DIR) $(WEB_DIR)
