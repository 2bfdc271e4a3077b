# The two commands of a fresh Debian 12 machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

# The Debian packages of `make run`: what building and running the two programs needs (the
# Korean font among them: without one every Korean letter in the window is an empty box; and
# the desktop's opener, xdg-open, through which every file and web address is opened).
RUN_PACKAGES := g++ cmake ninja-build pkg-config make ca-certificates \
	nlohmann-json3-dev libfmt-dev libhowardhinnant-date-dev libre2-dev \
	libcurl4-openssl-dev libssl-dev libarchive-dev libsqlite3-dev libbrotli-dev \
	libsecret-1-dev libtomlplusplus-dev libical-dev libutf8proc-dev tzdata \
	libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libnotify-dev \
	librsvg2-common fonts-nanum xdg-utils
# What `make test` needs besides: the test and benchmark libraries and servers, a session bus
# with a Secret Service of the tests' own, the virtual display and its input, Node for the
# front-end checks, clang for the fuzz runs, and for the Windows build mingw-w64, Wine and the
# tools that build its libraries from Debian's sources.
TEST_PACKAGES := $(RUN_PACKAGES) \
	libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev \
	dbus-daemon gnome-keyring xvfb xauth libx11-dev libxtst-dev nodejs \
	clang-19 libclang-rt-19-dev llvm-19 \
	g++-mingw-w64-x86-64-posix wine64 libz-mingw-w64-dev dpkg-dev tcl unicode-data python3-six

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: run test fuzz deps test-deps configure build programs win win-test

# Seconds each fuzz target runs (all side by side): briefly in `make test`, longer in `make fuzz`,
# which also adds the inputs that reached new code to the corpus in the repository.
FUZZ_TEST_SECONDS ?= 30
FUZZ_SECONDS ?= 600

# Installs the packages of the list named in $(1) that are missing (apt-get as root, else
# through sudo).
define install-missing
@missing=$$(for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install-missing,$(RUN_PACKAGES))

test-deps:
	$(call install-missing,$(TEST_PACKAGES))

# `make run` builds the two programs alone, in a folder without the tests where it makes the
# folder; `make test` turns them on in the same folder (what was built stays).
programs: deps
	@[ -f $(BUILD)/build.ninja ] || \
	  cmake -S . -B $(BUILD) -G Ninja -DVELLUMAR_TESTS=OFF -DVELLUMAR_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target VELLUMAR vellumar-cli

configure: test-deps
	@grep -qs '^VELLUMAR_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) -G Ninja -DVELLUMAR_TESTS=ON -DVELLUMAR_BENCH=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Every step runs even when one before it failed (a failure of the Windows tests must not hide
# the Linux ones); the fuzz runs come first so that the test summary stays near the end, and
# the last lines name each step that failed.
test: build
	@failed=; \
	FUZZ_SECONDS=$(FUZZ_TEST_SECONDS) .ci/fuzz || failed="$$failed fuzz"; \
	$(MAKE) win-test || failed="$$failed win-test"; \
	(cd $(BUILD) && ctest --output-on-failure -j $(JOBS)) || failed="$$failed ctest"; \
	if [ -n "$$failed" ]; then echo "make test failed in:$$failed" >&2; exit 1; fi

# The Windows build: the core libraries, the command bodies and vellumar-cli.exe (in
# $(WIN_BUILD)/cli/), cross-built with mingw-w64 on libraries built once from Debian's sources.
WIN_BUILD ?= build-win
WIN_CCACHE := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
win: test-deps
	@prefix=$$(cmake/win32/build-deps.sh | tail -1) && \
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/win32/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release $(WIN_CCACHE) \
	  -DVELLUMAR_WIN32_DEPS="$$prefix" -DVELLUMAR_LINUX_CLI=$(abspath $(BUILD))/cli/vellumar-cli \
	  >/dev/null
	cmake --build $(WIN_BUILD) -j $(JOBS)

# The Windows build's core and console tests under Wine, in a private prefix, and the
# comparison of vellumar-cli.exe with the Linux build's vellumar-cli.
win-test: build win
	cmake/win32/wine-ctest.sh $(WIN_BUILD) -j 4

fuzz: test-deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_MERGE=1 .ci/fuzz

# The window needs a display; without one the console's read-only check report stands in
# (its code 1, something missing, is a report, not a failure).
run: programs
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then ./$(BUILD)/app/VELLUMAR; \
	else echo "화면(DISPLAY)이 없어 명령어판의 점검 보고를 보입니다"; \
	./$(BUILD)/cli/vellumar-cli check || [ $$? -eq 1 ]; fi
