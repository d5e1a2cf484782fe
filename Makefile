# Entry points; see README.md.
BUILD ?= build
JOBS ?= $(shell nproc)
WERROR ?= $(if $(CI),ON,OFF)
# What the demo runs: the server, the shell, the module and the tour's screenshot tool.
DEMO_TARGETS = appserver hostapp PKG_CDP31400 e2e_display_probe
DEMO_LOG = demo-output/build.log

.PHONY: all deps configure build test demo demo-reset screenshots package format format-check clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DWARNINGS_AS_ERRORS=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

demo: deps
	@mkdir -p demo-output
	@echo "demo: building (log: $(DEMO_LOG))"
	@{ cmake -S . -B $(BUILD) -G Ninja -DWARNINGS_AS_ERRORS=$(WERROR) && \
	   cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS); } >$(DEMO_LOG) 2>&1 || \
	   { tail -n 20 $(DEMO_LOG); echo "demo: the build failed; see $(DEMO_LOG)"; exit 1; }
	@bash scripts/demo.sh $(BUILD)

demo-reset:
	@bash scripts/demo.sh --reset $(BUILD)

# Refreshes the README's pictures under docs/images from the tour.
screenshots: demo-reset
	@mkdir -p demo-output
	@cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS) >$(DEMO_LOG) 2>&1 || \
	   { echo "screenshots: the build failed; see $(DEMO_LOG)"; exit 1; }
	@env -u DISPLAY bash scripts/demo.sh $(BUILD)
	@mkdir -p docs/images && cp demo-output/screenshots/*.png docs/images/
	@echo "screenshots: docs/images updated"

package: build
	@cd $(BUILD) && cpack -G DEB

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The check that `make test` runs as the test source_format, on its own.
format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	@rm -rf $(BUILD)
