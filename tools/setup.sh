#!/usr/bin/env bash
# The one list of Debian packages the build, the tests and the fuzz targets need.
# As root it installs what is missing; otherwise it prints the apt-get line and fails.
set -euo pipefail

packages=(
  make cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev libgmp-dev
  fonts-wqy-microhei
  # The type database that decides which files may go to the default program,
  # the one the desktop's opener reads.
  shared-mime-info
  clang libclang-rt-14-dev
  # The output tests hand the program's files to other programs: LibreOffice
  # draws the metafiles, libwmf converts them, poppler reads the PDF files,
  # and xclip reads the clipboard on a virtual X display.
  libreoffice-draw-nogui libwmf-bin poppler-utils xclip xvfb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y "${missing[@]}"
else
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
