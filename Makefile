# make run        set up, build, and run Tavrix (the demo cartridge, or ROM=path)
# make test       set up, build, and run every test
# make install    set up, build, and install the program, its desktop entry
#                 and icon, and the libretro core under PREFIX (/usr/local by
#                 default; DESTDIR=folder installs into a staging folder)
# make uninstall  take away what make install put under PREFIX
# make web        build the browser version into build-web/ (Emscripten)
# make serve      serve build-web/ on http://127.0.0.1:$(PORT)/ for a local try
JOBS := $(shell nproc)
ROM ?=
BUILD ?= build
PREFIX ?= /usr/local
DESTDIR ?=
# Debian's multiarch folder (x86_64-linux-gnu), where its RetroArch looks for
# cores under lib/.../libretro.
MULTIARCH := $(shell g++ -print-multiarch 2>/dev/null)

bin_dir = $(DESTDIR)$(PREFIX)/bin
desktop_file = $(DESTDIR)$(PREFIX)/share/applications/tavrix.desktop
icon_file = $(DESTDIR)$(PREFIX)/share/icons/hicolor/scalable/apps/tavrix.svg
core_dir = $(DESTDIR)$(PREFIX)/lib/$(MULTIARCH)/libretro

# Menus and file managers learn of the change at once where the tools are
# (not in a staging folder: the packager's tools do that).
define refresh_menus
if [ -z "$(DESTDIR)" ]; then \
  if command -v update-desktop-database > /dev/null; then update-desktop-database -q "$(PREFIX)/share/applications" || true; fi; \
  if command -v gtk-update-icon-cache > /dev/null; then gtk-update-icon-cache -q -t "$(PREFIX)/share/icons/hicolor" || true; fi; \
fi
endef

.PHONY: all setup build run test clean install uninstall web web-files serve

all: build

setup:
	@scripts/setup.sh

$(BUILD)/build.ninja: | setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target tavrix

run: build
	$(BUILD)/tavrix $(if $(ROM),"$(ROM)",--demo)

test: setup
	scripts/test.sh

install: build
	cmake --build $(BUILD) -j $(JOBS) --target tavrix_libretro
	install -D -m 755 $(BUILD)/tavrix "$(bin_dir)/tavrix"
	install -d "$(dir $(desktop_file))"
	sed 's|@BINDIR@|$(PREFIX)/bin|' data/tavrix.desktop.in > "$(desktop_file)"
	chmod 644 "$(desktop_file)"
	install -D -m 644 data/tavrix.svg "$(icon_file)"
	install -D -m 644 $(BUILD)/tavrix_libretro.so "$(core_dir)/tavrix_libretro.so"
	@$(refresh_menus)

uninstall:
	rm -f "$(bin_dir)/tavrix" "$(desktop_file)" "$(icon_file)" "$(core_dir)/tavrix_libretro.so"
	@# The libretro folder goes too once no other core is in it.
	-rmdir "$(core_dir)" 2> /dev/null || true
	@$(refresh_menus)

clean:
	rm -rf build build-asan build-fuzz build-web build-web-obj tests/web/node_modules

# The browser version: the core and the demo cartridges' assemblers in
# WebAssembly, with the page's own files beside them. Debian's Emscripten
# finds its acorn module only on this path.
export NODE_PATH := /usr/share/nodejs
PORT ?= 8080
# What a web server serves, and the objects it is made from (kept apart so
# that the first folder holds nothing else).
WEB_OUT ?= build-web
WEB_OBJ ?= build-web-obj
WEB_SOURCES := $(wildcard core/*.cpp core/sega/*.cpp core/gameboy/*.cpp web/*.cpp) \
	shell/demo_cartridge.cpp shell/demo_game_gear.cpp shell/demo_test_card.cpp shell/pixel_font.cpp
WEB_OBJECTS := $(patsubst %.cpp,$(WEB_OBJ)/%.o,$(WEB_SOURCES))
WEB_STATIC := $(addprefix $(WEB_OUT)/,$(notdir $(wildcard web/*.html web/*.js web/*.css web/*.svg web/*.webmanifest)))
WEB_CXXFLAGS := -std=c++20 -O3 -Wall -Wextra -fno-exceptions -fno-rtti -I. -include web/toolchain_compat.h
WEB_LDFLAGS := -O3 -fno-exceptions -fno-rtti -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=TavrixCore \
	-sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sFILESYSTEM=0 -sEXIT_RUNTIME=0 \
	-sEXPORTED_FUNCTIONS=@web/exports.txt -sEXPORTED_RUNTIME_METHODS=UTF8ToString

web: setup
	$(MAKE) -j $(JOBS) web-files

web-files: $(WEB_OUT)/tavrix-core.js $(WEB_STATIC)

$(WEB_OBJ)/%.o: %.cpp
	@mkdir -p $(dir $@)
	em++ $(WEB_CXXFLAGS) -MMD -MP -c $< -o $@

$(WEB_OUT)/tavrix-core.js: $(WEB_OBJECTS) web/exports.txt
	em++ $(WEB_LDFLAGS) $(WEB_OBJECTS) -o $@

$(WEB_OUT)/%: web/%
	@mkdir -p $(WEB_OUT)
	cp $< $@

-include $(WEB_OBJECTS:.o=.d)

serve: web
	@echo "serve: http://127.0.0.1:$(PORT)/"
	python3 -m http.server $(PORT) --bind 127.0.0.1 --directory $(WEB_OUT)
