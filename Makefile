# make run        set up, build, and run Tavrix (the demo cartridge, or ROM=path)
# make test       set up, build, and run every test
# make install    set up, build, and install the program, its desktop entry
#                 and icon, and the libretro core under PREFIX (/usr/local by
#                 default; DESTDIR=folder installs into a staging folder)
# make uninstall  take away what make install put under PREFIX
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

.PHONY: all setup build run test clean install uninstall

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
	rm -rf build build-asan build-fuzz
