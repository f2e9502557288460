# Two commands set up everything on a fresh Debian 12 machine:
#   make run    install what is missing, build, start Tressvane (development run)
#   make test   install what is missing, build, run every test
BUILD      ?= build
TVX_WERROR ?= OFF
TVX_SANITIZE ?= OFF
TVX_PACKAGED ?= OFF
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

DEBIAN_PACKAGES = cmake ninja-build g++ make qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev \
                  libgl-dev xvfb xauth fonts-noto-color-emoji \
                  desktop-file-utils appstream file dpkg-dev fakeroot \
                  lintian poppler-utils python3-icalendar dbus-daemon sqlite3
# The fuzz targets need clang with libFuzzer and the sanitizer runtimes.
FUZZ_PACKAGES   = clang-14 libclang-rt-14-dev
FUZZ_BUILD     ?= build-fuzz
FUZZ_SECONDS   ?= 60
FUZZ_TARGETS    = $(patsubst fuzz/fuzz_%.cpp,%,$(wildcard fuzz/fuzz_*.cpp))

.PHONY: all deps configure build run test bench package clean format fuzz-build fuzz fuzz-replay

all: build

deps:
	@missing=""; \
	for p in $(DEBIAN_PACKAGES) $(EXTRA_PACKAGES); do \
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

# Every benchmark but bench_profile, which repeats one scenario for a profiler.
# The start rows use the X server of DISPLAY when it can be reached.
BENCHES = $(filter-out profile,$(patsubst bench/bench_%.cpp,%,$(wildcard bench/bench_*.cpp)))
bench: build
	@for b in $(BENCHES); do echo "== bench_$$b"; ./$(BUILD)/bench/bench_$$b || exit 1; done

# The Debian package of an installed build (database in the per-user data
# folder): $(PACKAGE_BUILD)/tressvane_<version>_amd64.deb, built with Debian's
# hardening flags, checked for its layout and by lintian (an error fails).
PACKAGE_BUILD ?= build-package
package: deps
	@export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	    cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTVX_PACKAGED=ON \
	    -DTVX_BUILD_TESTS=OFF -DTVX_WERROR=$(TVX_WERROR) \
	    -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" > /dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target tressvane packaging_docs
	@rm -f $(PACKAGE_BUILD)/tressvane_*_amd64.deb
	@cd $(PACKAGE_BUILD) && cpack -G DEB > /dev/null
	@deb=$$(realpath $$(ls -1 $(PACKAGE_BUILD)/tressvane_*_amd64.deb)) && \
	    bash tests/install/check_install.sh deb $$deb $$(sed -n 's/^project(Tressvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt) && \
	    if command -v lintian > /dev/null; then \
	        lintian --pedantic --fail-on error $$deb; \
	    else \
	        echo "lintian is not installed: the package was not checked by it"; \
	    fi && \
	    echo "$$deb"

# The fuzz targets in their own build folder, built with clang.
fuzz-build:
	@$(MAKE) --no-print-directory deps EXTRA_PACKAGES="$(FUZZ_PACKAGES)"
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTVX_FUZZ=ON -DTVX_WERROR=$(TVX_WERROR) > /dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

# Fuzzes every target for FUZZ_SECONDS. New corpus entries go to
# $(FUZZ_BUILD)/corpus/<name>, inputs that break a property to
# $(FUZZ_BUILD)/findings/<name>; once mended, copy a finding to
# fuzz/findings/<name>/ so the replay keeps it fixed.
fuzz: fuzz-build
	@status=0; \
	for t in $(FUZZ_TARGETS); do \
	    mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/findings/$$t; \
	    echo "fuzz_$$t: $(FUZZ_SECONDS) s"; \
	    ./$(FUZZ_BUILD)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=0 \
	        -artifact_prefix=$(FUZZ_BUILD)/findings/$$t/ $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t \
	        > $(FUZZ_BUILD)/fuzz_$$t.log 2>&1 \
	        || { status=1; echo "fuzz_$$t broke a property, see $(FUZZ_BUILD)/fuzz_$$t.log"; \
	             grep -A1 'property broken' $(FUZZ_BUILD)/fuzz_$$t.log || tail -20 $(FUZZ_BUILD)/fuzz_$$t.log; }; \
	done; \
	exit $$status

# Each target once over its seed corpus and its saved findings (seconds).
fuzz-replay: fuzz-build
	cd $(FUZZ_BUILD) && ctest -L fuzz --output-on-failure

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
