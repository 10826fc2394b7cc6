# make run   set up, build, and run Tavrix (the demo cartridge, or ROM=path)
# make test  set up, build, and run every test
JOBS := $(shell nproc)
ROM ?=

.PHONY: all setup build run test clean

all: build

setup:
	@scripts/setup.sh

build/build.ninja: | setup
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup build/build.ninja
	cmake --build build -j $(JOBS) --target tavrix

run: build
	build/tavrix $(if $(ROM),"$(ROM)",--demo)

test: setup
	scripts/test.sh

clean:
	rm -rf build build-asan build-fuzz
