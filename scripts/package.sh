#!/usr/bin/env bash
# Builds the Debian package tankview_<version>_<arch>.deb (Release, stripped, its dependencies
# taken from the libraries the programs link) into the checkout's folder or the folder given, and
# checks what it holds. Install it with: sudo apt install ./tankview_*.deb
# Usage: scripts/package.sh [OUT_DIR [BUILD_DIR]]; the Release tree is BUILD_DIR, by default
# build-package/ in the checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-$PWD}")
tree=$(realpath -m "${2:-build-package}")
mkdir -p "$out"
bash scripts/setup.sh dpkg-dev file
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
bash scripts/build.sh "$tree" -DCMAKE_BUILD_TYPE=Release -DTANKVIEW_BUILD_TESTS=OFF \
  -DTANKVIEW_BUILD_BENCH=OFF "${launcher[@]}"
rm -rf "$tree/deb"
(cd "$tree" && cpack -G DEB -B "$PWD/deb" >/dev/null)
debs=("$tree"/deb/tankview_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no single package" >&2; exit 1; }
deb="$out/$(basename "${debs[0]}")"
cp "${debs[0]}" "$deb"

# What a clean machine gets: the files in their places, the libraries as dependencies, and
# programs that run from the unpacked tree.
fail() { echo "package check: $*" >&2; exit 1; }
contents=$(dpkg-deb --contents "$deb")
for f in ./usr/bin/tankview ./usr/bin/tankview-cli ./usr/bin/tankview-pdf ./usr/bin/tankview-sim \
  ./usr/share/applications/tankview.desktop ./usr/share/icons/hicolor/scalable/apps/tankview.svg \
  ./usr/share/icons/hicolor/48x48/apps/tankview.png ./usr/share/tankview/Help/Polarmark_rus.html \
  ./usr/share/tankview/Help/Polarmark_eng.html \
  ./usr/share/tankview/installed ./usr/share/locale/en/LC_MESSAGES/tankview.mo; do
  grep -q " $f\$" <<<"$contents" || fail "$f is missing"
done
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6widgets6 libsqlite3-0 libc6; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
version=$(QT_QPA_PLATFORM=xcb DISPLAY=:97 "$unpacked/usr/bin/tankview" --version)
[ "$version" = "$("$unpacked/usr/bin/tankview-cli" --version)" ] || fail "versions differ"
[ "$version" = "$("$unpacked/usr/bin/tankview-pdf" --version)" ] || fail "versions differ"
# The unpacked program finds its English catalogue below its own prefix.
[[ "$("$unpacked/usr/bin/tankview-cli" --lang en --help)" == *$'\nUsage: '* ]] || fail "no English texts"
echo "$deb: $version"
echo "Depends: $depends"
