# The Debian package of the desktop program (`make package`, i.e. cpack -G DEB).
# Library dependencies come from dpkg-shlibdeps; what the program reaches
# only at run time (Qt's platform plugins, BlueZ over D-Bus, a secret
# service) is named here, since no linked library reveals it.

# Everything the package carries, so that packaging builds only that and not
# the tests and benchmarks.
add_custom_target(corvane_installables)
add_dependencies(corvane_installables corvane corvane_icons)

set(CORVANE_PACKAGE_MAINTAINER "Corvane developers <dev@corvane.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR Brindlewave)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${CORVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "proximity lock: locks the desktop when your phone walks away")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above becomes the first line of Description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Corvane follows the phone's Bluetooth LE advertisements, counts down and
locks the screen when the phone leaves, and unlocks the session when it
returns and proves itself with a rotating code.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its display plugins (xcb, wayland) with dlopen.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, dbus")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bluez, gnome-keyring | kwalletmanager")

include(CPack)
