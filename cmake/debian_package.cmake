# The Debian package for users: `cpack --config build/release/CPackConfig.cmake`
# (scripts/package). The program keeps a tree of its own, laid out as
# `cmake --install` lays it, so the package holds the same tree an update
# package swaps in. Only what the desktop and the shell look for sits outside
# it: the entry and icons under /usr/share, the command on the PATH.

set(QUORBEL_PACKAGE_MAINTAINER "Dalvenor <quorbel@dalvenor.it>" CACHE STRING "Maintainer named by the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorbel)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Dalvenor)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "food-safety self-monitoring and lot traceability")
set(CPACK_PACKAGE_DESCRIPTION "Quorbel records the food-safety self-monitoring of a kitchen or a shop
(temperatures, sanitization, maintenance, receiving controls) and the
traceability of every lot from its producer to its customers, so that a
recall finds every affected lot. All data stay in one SQLite file in the
user's data folder; tablets on the local network can reach it over HTTPS.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr/lib/quorbel")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORBEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
# The libraries the program links come from dpkg-shlibdeps; what it loads at
# run time without linking is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(QUORBEL_PACKAGE_DOC_DIR "${CMAKE_BINARY_DIR}/package-doc")
string(TIMESTAMP QUORBEL_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in" "${QUORBEL_PACKAGE_DOC_DIR}/changelog" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/copyright" "${QUORBEL_PACKAGE_DOC_DIR}/copyright" COPYONLY)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian/place_outside_tree.cmake")
set(CPACK_QUORBEL_DOC_DIR "${QUORBEL_PACKAGE_DOC_DIR}")

include(CPack)
