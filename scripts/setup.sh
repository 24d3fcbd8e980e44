#!/usr/bin/env bash
# Installs every Debian package the project needs, and the packages named as arguments (tools that
# only one script uses). Idempotent: installs only what is missing.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config ninja-build
  libsqlite3-dev
  qt6-base-dev libgl-dev qt6-translations-l10n
  libsimpleini-dev libfmt-dev libcli11-dev nlohmann-json3-dev
  # The spreadsheet export writes xlsx through libxlsxwriter and zips ods with libzip; the update
  # downloads through libcurl; libssl-dev gives core its digests.
  libxlsxwriter-dev libzip-dev
  libcurl4-openssl-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # The message catalogues: msgfmt at build time, xgettext and msgcmp in the check of the texts.
  gettext
  desktop-file-utils
  # Exported files are read back by readers that are not ours: openpyxl for xlsx, pdftoppm for PDF.
  python3-openpyxl poppler-utils
  # The tests compile a Russian locale from its sources, as the desktop program meets it.
  locales
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
