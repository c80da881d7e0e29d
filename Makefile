# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= Debug
BENCH_DIR ?= build-release
SANITIZE_DIR ?= build-sanitize

.PHONY: setup build run test test-sanitized bench clean

setup:
	@bash scripts/setup.sh

build: setup
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	@cmake --build $(BUILD_DIR)

run: build
	./$(BUILD_DIR)/src/pagora

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure
	@$(MAKE) --no-print-directory test-sanitized

# The PDF layer's tests, hostile files among them, under AddressSanitizer and UBSan.
test-sanitized: setup
	@[ -f $(SANITIZE_DIR)/build.ninja ] || cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPAGORA_SANITIZE=address,undefined
	@cmake --build $(SANITIZE_DIR) --target test_pdf_hostile test_pdf_document test_text_searcher
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -R '^test_(pdf_|text_searcher)'

bench: setup
	@bash scripts/setup.sh --bench
	@[ -f $(BENCH_DIR)/build.ninja ] || cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	@cmake --build $(BENCH_DIR)
	@bash bench/run.sh $(BENCH_DIR)/bench

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(SANITIZE_DIR)
