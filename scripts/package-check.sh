#!/usr/bin/env bash
# Checks the package that scripts/package.sh built, as root on a machine without it: installs
# it with apt-get, checks its menu entry and AppStream description, starts /usr/bin/QONSample on
# an X server of its own in an empty folder, so that the configuration dialog can only list the
# samples through the compiled default folder, chooses simulator-mono.ini there, grabs a frame
# (the grab-time box and the view change), then removes the package and checks that none of
# its files is left.
set -euo pipefail
cd "$(dirname "$0")/.."
debs=(build-package/qonsample_*_amd64.deb)
[ -f "${debs[0]}" ] || { echo "no package: run scripts/package.sh first" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "installs a package: run it as root" >&2; exit 1; }
if dpkg-query -W -f='${Status}' qonsample 2>/dev/null | grep -q "install ok installed"; then
  echo "qonsample is installed already; remove it first" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive

work=$(mktemp -d)
server=
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  if dpkg-query -W -f='${Status}' qonsample 2>/dev/null | grep -q "install ok installed"; then
    apt-get remove -y -qq qonsample >/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "package check: $*" >&2
  exit 1
}

apt-get install -y -qq "./${debs[0]}" >/dev/null
dpkg -L qonsample >"$work/files"
desktop-file-validate /usr/share/applications/org.qonsample.QONSample.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.qonsample.QONSample.metainfo.xml >/dev/null

# The server says its display on descriptor 3 once it takes clients.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

mkdir "$work/empty"
(cd "$work/empty" && exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS=disabled: \
  /usr/bin/QONSample 2>"$work/stderr") &
program=$!

# The first window of the title, waiting for it.
window() {
  timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}
# Pixels of a region of `window` that differ between two screenshots.
changed() {
  convert "$1" -crop "$3" +repage "$work/a.png"
  convert "$2" -crop "$3" +repage "$work/b.png"
  compare -metric AE -fuzz 10% "$work/a.png" "$work/b.png" null: 2>&1 || true
}

dialog=$(window 'ビデオ設定ファイルの選択') || true
[ -n "$dialog" ] || fail "the configuration dialog did not come: $(cat "$work/stderr")"
sleep 0.3
# The file list takes the focus; typing a name selects it, Return opens it.
xdotool mousemove --window "$dialog" 330 66 click 1
sleep 0.2
xdotool type --delay 20 'simulator-mono.'
xdotool key Return
main=$(window '^QONSample - ') || true
[ -n "$main" ] || fail "the main window did not come"
for _ in $(seq 50); do
  xdotool search --onlyvisible --name 'ビデオ設定ファイルの選択' >/dev/null || break
  sleep 0.1
done
xdotool search --onlyvisible --name 'ビデオ設定ファイルの選択' >/dev/null && fail "simulator-mono.ini was not listed"
sleep 0.5
import -window "$main" "$work/before.png"
xdotool mousemove --window "$main" 96 56 click 1
sleep 1
import -window "$main" "$work/after.png"
[ "$(changed "$work/before.png" "$work/after.png" 65x21+104+8)" -gt 20 ] || fail "the grab time did not change"
[ "$(changed "$work/before.png" "$work/after.png" 537x509+192+0)" -gt 10000 ] || fail "no frame was shown"
kill "$program"
wait "$program" 2>/dev/null || true
program=

apt-get remove -y -qq qonsample >/dev/null
left=0
while read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  # A folder that another package owns stays.
  if [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then
    continue
  fi
  echo "left behind: $path" >&2
  left=1
done <"$work/files"
[ "$left" -eq 0 ] || fail "files were left after removal"
echo "package check passed: $(basename "${debs[0]}") installed, opened simulator-mono.ini, grabbed, removed"
