# The Debian package: make package writes tamborel_<version>_<arch>.deb into the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamborel)
set(CPACK_PACKAGE_VENDOR "The Tamborel developers")
set(CPACK_PACKAGE_CONTACT ${TAMBOREL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "impose a rhythm on a sound")
# Lines of at most 80 characters, as the control file wants them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tamborel generates a source sound (band-pass noise, white noise or a sine) or"
  "loads a WAV file, lets the user draw a rhythm envelope with the mouse, and"
  "modulates the sound period by period with it: in amplitude, in time, by"
  "clipping or through a modulator, with a random variation of every period and"
  "of its strength."
  "The command-line program tamborel-cli runs the same commands without a window,"
  "for scripts and many files, and writes the same bytes as the window.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${TAMBOREL_HOMEPAGE})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads the icon's SVG support as a plugin, which no linked library brings.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6svg6)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
