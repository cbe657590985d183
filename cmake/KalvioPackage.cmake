# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `make package` builds it from its own build folder and
# runs cpack there; what goes in is what `cmake --install` installs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvio)
set(CPACK_PACKAGE_VENDOR Kalvio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kalvio developers <hello@kalvio.app>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://kalvio.app)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop photo shrinker")
# Debian's description lines stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Kalvio makes photographs smaller. Drop photos on its window and each one
is turned upright, converted to sRGB, filtered in the DCT domain to drop
fine detail the eye does not miss, and written as a progressive JPEG at
quality 75 beside the others in an output folder. A source is never
changed, an output is never larger than its source, and no file Kalvio did
not make is ever replaced.
.
It reads JPEG, PNG, TIFF, WebP, BMP, GIF, HEIC/HEIF and camera raw files,
shows each photo before and after, exports zip archives and HEIF files,
and comes with kalvio-optimize, the same pipeline on the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries the programs link (libqt6gui6 among them,
# which carries the X11 platform plugin); Qt's other plugins are loaded at run
# time and must be named: the image formats (TIFF, WebP, ...), the remaining
# platform plugins, libheif and LibRaw, which the image source opens when it
# meets its first HEIF or raw file, and libjxl, which the look encoder opens
# for its first score.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-image-formats-plugins, qt6-qpa-plugins, libheif1, libraw20, libjxl0.7")
# Qt's own translations: the file dialogs and message boxes in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, xdg-utils, qt6-translations-l10n")

include(CPack)
