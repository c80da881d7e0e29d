#!/usr/bin/env bash
# Installs every Debian package that building, running, testing and benchmarking
# Pagora needs. Quiet and quick when everything is already installed.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache lld pkg-config git tzdata
  # Qt 6: widgets, network, concurrency, SQL, HTTP server for the fakes, translations
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-sqlite
  qt6-httpserver-dev qt6-translations-l10n qt6-tools-dev qt6-l10n-tools libgl-dev libxkbcommon-dev
  # OCR: Tesseract with Chinese (simplified, traditional) and English
  libtesseract-dev tesseract-ocr-eng tesseract-ocr-chi-sim tesseract-ocr-chi-tra
  # coroutines, JSON, database, Markdown
  qcoro-qt6-dev nlohmann-json3-dev libsqlite3-dev libmd4c-dev libmd4c-html0-dev
  # secrets in the desktop keychain
  qtkeychain-qt6-dev
  # MuPDF (linked statically) and what its static library needs
  libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev
  libjpeg-dev libharfbuzz-dev libfreetype-dev zlib1g-dev
  # mutool: regenerates the test PDFs (tests/support/pdf/make_fixtures.js)
  mupdf-tools
  # fonts: icons and Chinese text
  fonts-material-design-icons-iconfont fonts-noto-cjk
  # looking at the program headless (screenshots, synthetic input)
  xvfb imagemagick xdotool
  # benchmarks
  libbenchmark-dev
)

# `--bench` adds the real-world documents the benchmarks read (TeX Live documentation).
if [ "${1:-}" = "--bench" ]; then
  # and what the launch measured from outside needs: a screen recorder, the mupdf viewer to
  # compare with, a window manager
  packages=(texlive-pictures-doc texlive-latex-base-doc texlive-lang-chinese ffmpeg mupdf openbox x11-utils
    # anchors the PDF tools are measured against (never used by Pagora itself)
    qpdf ghostscript ocrmypdf)
fi
# `--fuzz` adds clang, whose runtime carries libFuzzer and the sanitizers, and python3 for the
# growth check (make fuzz).
if [ "${1:-}" = "--fuzz" ]; then
  packages=(clang libclang-rt-14-dev python3)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
