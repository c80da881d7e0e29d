# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= Debug
BENCH_DIR ?= build-release
SANITIZE_DIR ?= build-sanitize
# Tests run two at a time: most of a test's time is spent waiting on events, not computing.
TEST_JOBS ?= 2

PREFIX ?= $(HOME)/.local
INSTALL_BUILD_DIR ?= build-release

.PHONY: setup build run test test-sanitized bench fuzz install clean

setup:
	@bash scripts/setup.sh

build: setup
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	@cmake --build $(BUILD_DIR)

run: build
	./$(BUILD_DIR)/src/pagora

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(TEST_JOBS)
	@$(MAKE) --no-print-directory test-sanitized

# The PDF layer's tests (hostile files among them) and the screens that drive it, under
# AddressSanitizer and UBSan.
SANITIZED_TESTS = test_pdf_hostile test_annotated_copy test_pdf_document test_text_searcher test_reader test_dashboard_screen test_left_sidebar test_launch test_translation_panel test_ai_chat test_split_view test_network_reply test_translation_timeouts
test-sanitized: setup
	@[ -f $(SANITIZE_DIR)/build.ninja ] || cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPAGORA_SANITIZE=address,undefined
	@cmake --build $(SANITIZE_DIR) --target $(SANITIZED_TESTS) pagora
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(TEST_JOBS) -R '^($(subst $() ,|,$(SANITIZED_TESTS)))$$'

bench: setup
	@bash scripts/setup.sh --bench
	@[ -f $(BENCH_DIR)/build.ninja ] || cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	@cmake --build $(BENCH_DIR)
	@bash bench/run.sh $(BENCH_DIR)/bench

# Every reader of outside input under libFuzzer, FUZZ_SECONDS each (default 60); never part of `make test`.
FUZZ_SECONDS ?= 60
fuzz: setup
	@bash scripts/setup.sh --fuzz
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz.sh

# The program, its desktop entry and icon, under PREFIX (default ~/.local).
install: setup
	@[ -f $(INSTALL_BUILD_DIR)/build.ninja ] || cmake -S . -B $(INSTALL_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	@cmake --build $(INSTALL_BUILD_DIR) --target pagora
	install -D -m 755 $(INSTALL_BUILD_DIR)/src/pagora $(PREFIX)/bin/pagora
	install -D -m 644 assets/desktop/pagora.desktop $(PREFIX)/share/applications/pagora.desktop
	sed -i 's|^Exec=pagora|Exec=$(PREFIX)/bin/pagora|' $(PREFIX)/share/applications/pagora.desktop
	install -D -m 644 assets/desktop/pagora.svg $(PREFIX)/share/icons/hicolor/scalable/apps/pagora.svg
	@if command -v update-desktop-database >/dev/null 2>&1; then update-desktop-database -q $(PREFIX)/share/applications; fi
	@echo "Installed Pagora under $(PREFIX)"

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(SANITIZE_DIR) build-fuzz
