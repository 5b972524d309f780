#!/usr/bin/env bash
# Sets up and builds the Debian package build-package/qonsample_VERSION_amd64.deb: the program
# and qon-cameras built as scripts/build.sh builds them (without the tests), the menu entry,
# icon and AppStream description, and the sample configurations in the default configuration
# folder, which for the package is /usr/share/qonsample/configs (/opt is not a Debian
# package's). The dependencies come from the binaries; the GStreamer plugins are recommended.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build-package -DQON_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DQON_DEFAULT_CONF_DIR=/usr/share/qonsample/configs
rm -f build-package/qonsample_*.deb
(cd build-package && cpack -G DEB >/dev/null)
# Debian's checks: an error fails the build. The warnings left: no manual pages.
lintian --fail-on error build-package/qonsample_*.deb
ls build-package/qonsample_*.deb
