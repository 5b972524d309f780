# The program on the desktop and as a Debian package (scripts/package.sh): the menu entry, the
# icon (drawn as SVG, rendered at 48 pixels here), the AppStream description, the package's own
# documents, and CPack's settings for a .deb whose dependencies come from the binaries.

set(qon_app_id org.qonsample.QONSample)
set(qon_packaging "${PROJECT_SOURCE_DIR}/packaging")
set(qon_package_doc share/doc/qonsample)
set(QON_PACKAGE_MAINTAINER "QONSample developers <qonsample@example.org>")

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(qon_icon_png "${PROJECT_BINARY_DIR}/packaging/${qon_app_id}.png")
add_custom_command(OUTPUT "${qon_icon_png}"
                   COMMAND "${RSVG_CONVERT}" -w 48 -h 48 -o "${qon_icon_png}" "${qon_packaging}/${qon_app_id}.svg"
                   DEPENDS "${qon_packaging}/${qon_app_id}.svg" VERBATIM)

# Debian's changelog, compressed without a time stamp so that the same sources give the same
# package; its date follows SOURCE_DATE_EPOCH when that is set.
string(TIMESTAMP QON_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${qon_packaging}/changelog.in" "${PROJECT_BINARY_DIR}/packaging/changelog" @ONLY)
set(qon_changelog_gz "${PROJECT_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(OUTPUT "${qon_changelog_gz}"
                   COMMAND gzip -9 -n -c "${PROJECT_BINARY_DIR}/packaging/changelog" > "${qon_changelog_gz}"
                   DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog")
add_custom_target(qon_package_files ALL DEPENDS "${qon_icon_png}" "${qon_changelog_gz}")

install(FILES "${qon_packaging}/${qon_app_id}.desktop" DESTINATION share/applications)
install(FILES "${qon_packaging}/${qon_app_id}.svg" DESTINATION share/icons/hicolor/scalable/apps)
install(FILES "${qon_icon_png}" DESTINATION share/icons/hicolor/48x48/apps)
install(FILES "${qon_packaging}/${qon_app_id}.metainfo.xml" DESTINATION share/metainfo)
install(FILES "${qon_packaging}/copyright" "${qon_changelog_gz}" DESTINATION "${qon_package_doc}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qonsample)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "camera capture and viewer with a Japanese interface")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "QONSample captures frames from GigE Vision and USB3 Vision cameras,\n"
       "webcams, network cameras (RTSP, HTTP) and a simulated camera, and shows\n"
       "them: single grabs with their time, continuous capture, trigger modes,\n"
       "zoom, an intensity profile, camera settings with a histogram, and saving\n"
       "at the camera's full depth. qon-cameras lists the cameras attached and\n"
       "writes a configuration for one.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QON_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Sources for the GStreamer back end (its sink and conversion, cameras, RTSP and HTTP, H.264 and
# H.265 decoding) and the Japanese font of the windows; the program runs without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav, fonts-ipafont-gothic")
set(CPACK_STRIP_FILES ON)
include(CPack)
