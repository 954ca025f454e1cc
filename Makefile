# The two commands of the README. Each one installs what is missing,
# configures and builds before it runs anything.
PRESET ?= default
BUILD_DIR := build
SANITIZE_DIR := build-sanitize

.PHONY: all deps configure build demo test bench bench-idle fuzz format clean package

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD_DIR)/build.ninja: CMakeLists.txt CMakePresets.json | deps
	cmake --preset $(PRESET)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build --preset $(PRESET)

demo: build
	./$(BUILD_DIR)/src/programs/corvane --demo

# The format of the lines changed since the branch left main, the whole
# suite on the default build, then the unit and integration labels again
# under AddressSanitizer and UndefinedBehaviorSanitizer, where use-after-free
# and similar faults become failures.
test: build
	bash tools/check-format.sh
	ctest --preset $(PRESET)
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

# The Debian package in build/package/, from the installed parts alone (the
# tests and benchmarks are not built for it). tools/check-deb.sh installs,
# starts and removes it on this machine.
package: configure
	cmake --build --preset $(PRESET) --target corvane_installables
	cpack --config $(BUILD_DIR)/CPackConfig.cmake

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done
	@$(MAKE) --no-print-directory bench-idle

# The desktop application idle in the tray for a minute, on peers of its own
# (Xvfb, a private bus, the service on loopback): memory and wakeups.
bench-idle: build
	@echo "== bench/idle_desktop.py"
	/usr/bin/python3 bench/idle_desktop.py --corvane $(BUILD_DIR)/src/programs/corvane \
		--service $(BUILD_DIR)/server/corvane-service

# Each fuzz target runs FUZZ_SECONDS from its saved corpus (clang, libFuzzer).
FUZZ_SECONDS ?= 30
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	bash fuzz/run-all.sh build-fuzz $(FUZZ_SECONDS)

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
