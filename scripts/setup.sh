#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the program needs; with
# --bench also those that only the benchmarks need (the programs the peer benchmark runs beside
# QONSample: the GenICam camera library's viewer with the GTK video sink that draws its
# picture, and GStreamer's X11 video sink for gst-launch-1.0). Safe to run again: packages
# already present are skipped.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev qt6-image-formats-plugins
  libgtest-dev libgmock-dev libbenchmark-dev
  libaravis-dev libusb-1.0-0-dev libopencv-imgproc-dev iproute2
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav libgstrtspserver-1.0-dev
  dpkg-dev file lintian desktop-file-utils appstream librsvg2-bin
  clang libclang-rt-14-dev
  fonts-ipafont-gothic
  xvfb xauth xdotool x11-apps imagemagick python3-pil
  zlib1g-dev libimage-exiftool-perl libtiff-tools pngcheck python3-tifffile dcraw
)
if [ "${1:-}" = --bench ]; then
  packages+=(aravis-tools gstreamer1.0-gtk3 gstreamer1.0-x)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
