# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= Debug
BENCH_DIR ?= build-release

.PHONY: setup build run test bench clean

setup:
	@bash scripts/setup.sh

build: setup
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	@cmake --build $(BUILD_DIR)

run: build
	./$(BUILD_DIR)/src/pagora

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure

bench: setup
	@bash scripts/setup.sh --bench
	@[ -f $(BENCH_DIR)/build.ninja ] || cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	@cmake --build $(BENCH_DIR)
	@bash bench/run.sh $(BENCH_DIR)/bench

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR)
