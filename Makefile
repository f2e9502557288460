# Two commands set up everything on a fresh Debian 12 machine:
#   make run    install what is missing, build, start Tressvane (development run)
#   make test   install what is missing, build, run every test
BUILD      ?= build
TVX_WERROR ?= OFF
TVX_SANITIZE ?= OFF
TVX_PACKAGED ?= OFF
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

DEBIAN_PACKAGES = cmake ninja-build g++ make qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite \
                  libgl-dev xvfb xauth fonts-noto-color-emoji

.PHONY: all deps configure build run test bench clean format

all: build

deps:
	@missing=""; \
	for p in $(DEBIAN_PACKAGES); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    if [ "$$(id -u)" = "0" ]; then \
	        echo "Installing:$$missing"; \
	        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	    else \
	        echo "Missing Debian packages. Run this once, then try again:"; \
	        echo "  sudo apt-get install -y$$missing"; \
	        exit 1; \
	    fi; \
	fi

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTVX_WERROR=$(TVX_WERROR) -DTVX_SANITIZE=$(TVX_SANITIZE) -DTVX_PACKAGED=$(TVX_PACKAGED) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tressvane

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD)/bench/bench_household
	./$(BUILD)/bench/bench_screens

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
