# The Debian package (scripts/package): everything `cmake --install` puts under /usr, with
# binaries stripped, no debug-symbol package, and run-time dependencies read from the
# binaries by dpkg-shlibdeps. The panel's fonts are compiled into the program, so no font
# package is needed at run time.

# Documentation Debian expects of every package.
set(package_doc_dir "${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME}")
install(FILES "${PROJECT_SOURCE_DIR}/data/copyright" DESTINATION "${package_doc_dir}")
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/changelog.gz"
  COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/data/changelog" > "${CMAKE_BINARY_DIR}/changelog.gz"
  DEPENDS "${PROJECT_SOURCE_DIR}/data/changelog")
add_custom_target(package_changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/changelog.gz")
install(FILES "${CMAKE_BINARY_DIR}/changelog.gz" DESTINATION "${package_doc_dir}")

set(TALLYGLASS_PACKAGE_MAINTAINER "The tallyglass developers <tallyglass@users.noreply.github.com>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${TALLYGLASS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "AI coding-service allowance meter for the tray")
set(CPACK_PACKAGE_DESCRIPTION
  "Shows in the system tray how much of your Claude, ChatGPT/Codex, Cursor and
GitHub Copilot allowances you have used: every quota window with its used
share, reset time and trend. It reads the figures with your own web sessions,
or for Copilot a GitHub token kept in the Secret Service; nothing leaves the
computer except the requests to the services. Status bars such as waybar,
polybar and i3blocks can show the same figures.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/tallyglass/tallyglass")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE OFF)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the SVG icon's image plugin and
# the X11 platform plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-qpa-plugins")
# The Secret Service holds the Copilot token; Wayland sessions want Qt's Wayland plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, qt6-wayland")
include(CPack)
