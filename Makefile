BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: run test sanitize install package build deps configure clean

run: build
	./$(BUILD_DIR)/src/player

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: build
	bash scripts/sanitize.sh $(BUILD_DIR) $(SANITIZE_DIR) $(JOBS)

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

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
