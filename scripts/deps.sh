#!/usr/bin/env bash
# Installs every Debian package Quillaby needs to build, test and run.
# Only missing packages are installed; running it twice is harmless.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git clang libclang-rt-14-dev clang-format
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev libjpeg-turbo-progs
  # the encoders that make the video copies of the same-clip tests
  ffmpeg
  # core libraries
  zlib1g-dev nlohmann-json3-dev libsimdjson-dev libssl-dev libxxhash-dev libutf8proc-dev libsqlite3-dev libtbb-dev
  libphonenumber-dev
  # pictures, metadata and video
  libturbojpeg0-dev libjpeg-dev libpng-dev libwebp-dev libheif-dev libraw-dev libexiv2-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  # Qt and the QML runtime modules (none are pulled in by the -dev packages)
  qt6-base-dev qt6-declarative-dev qt6-multimedia-dev qt6-svg-dev qt6-image-formats-plugins
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qtquick-templates qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qtmultimedia
  qml6-module-qttest libqt6svg6
  # translations: lupdate and lrelease, and Qt's own catalogues for its standard buttons
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  # video playback in the preview (Qt Multimedia's GStreamer back end): containers
  # (MP4/MOV, Matroska/WebM) and VP9 from good, the H.264/HEVC parsers from bad,
  # the H.264, HEVC and AAC decoders from libav
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  # address books of GNOME (Evolution Data Server): headers to build (the client
  # libraries are opened at first use), the service and a session bus for the tests
  libebook1.2-dev libedataserver1.2-dev evolution-data-server dbus libglib2.0-bin
  # icons
  fonts-materialdesignicons-webfont
  # file icons (the icon theme's icon for a file's type)
  adwaita-icon-theme
  # headless UI tests and an independent vCard reader for the merge tests
  xvfb xauth khard
  # GLib and gdk-pixbuf, which check and write thumbnails as GNOME does
  libglib2.0-dev libgdk-pixbuf-2.0-dev
  # checks of the launcher entry, the AppStream file and the Debian package
  desktop-file-utils appstream lintian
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
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "deps: installing ${#missing[@]} package(s): ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
