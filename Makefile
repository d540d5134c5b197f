# The README's commands. `make` builds everything into build/ (programs in
# build/bin/); `make test` and `make demo` first install any missing Debian
# packages, then build. `make test-sanitize` runs the suite under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/.

BUILD_DIR ?= build
SAN_DIR ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# CI treats warnings as errors.
ifneq ($(CI),)
CMAKE_FLAGS += -DTAMSEL_WERROR=ON
endif

# Debian packages the build and the tests need.
PACKAGES = g++ make cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
# PDF: poppler's document and text-output classes; qpdf encrypts the PDF tests'
# documents, pdftotext (poppler-utils) is the PDF benchmark's reference.
PACKAGES += libpoppler-private-dev poppler-utils qpdf
# HTML: the OpenSP parser (onsgmls is the HTML benchmark's reference) and the
# W3C HTML document type definitions that data/catalog names.
PACKAGES += libosp-dev opensp w3c-sgml-lib
# Dialogs: Qt 6 Widgets and Qt Test (tests run on the offscreen platform);
# xvfb and xauth take the README screenshots (docs/make-screenshots.sh).
PACKAGES += qt6-base-dev xvfb xauth

# The benchmark scripts time with hyperfine and measure memory with time -v.
BENCH_PACKAGES = hyperfine time

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps bench-deps configure test test-sanitize demo bench clean

all: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:$$missing"; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

bench-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(BENCH_PACKAGES)"

configure:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

test: deps all
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DTAMSEL_SANITIZE=ON -DTAMSEL_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SAN_DIR) -j $(JOBS)
	cd $(SAN_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

demo: deps all
	@RTFLIBDIR=$(CURDIR)/data TAMSEL_HOME=$(CURDIR)/$(BUILD_DIR)/demo-home sh examples/run-demo.sh $(BUILD_DIR)/bin/folioforge

bench: deps bench-deps all
	$(BUILD_DIR)/bin/compress_bench
	$(BUILD_DIR)/bin/tokenise_bench
	sh bench/convert_vs_gzip.sh $(BUILD_DIR)/bin/folioforge
	sh bench/rtf_vs_gzip.sh $(BUILD_DIR)/bin/folioforge
	sh bench/html_vs_onsgmls.sh $(BUILD_DIR)/bin/folioforge
	sh bench/pdf_vs_pdftotext.sh $(BUILD_DIR)/bin/folioforge

clean:
	rm -rf $(BUILD_DIR) $(SAN_DIR)
