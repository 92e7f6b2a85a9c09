# The Debian packages: make package writes into the build folder
#   tamborel-cli_<version>-<revision>_<arch>.deb  the command line, for machines without a desktop
#   tamborel_<version>-<revision>_<arch>.deb      the window, which depends on the first
#   python3-tamborel_<version>-<revision>_<arch>.deb  the Python module, where one is built
#   tamborel-plugins_<version>-<revision>_<arch>.deb  the LV2, CLAP and VST3 bundles, where the plugin is built
# and beside each its -dbgsym .ddeb with the debugging symbols split off the stripped programs.
# Each package's Depends come from the libraries its own program links (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(TAMBOREL_GUI)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
if(TARGET tamborel_python)
  list(APPEND CPACK_COMPONENTS_ALL pydeb)
endif()
if(TAMBOREL_PLUGIN)
  list(APPEND CPACK_COMPONENTS_ALL plugin)
endif()
set(CPACK_PACKAGE_NAME tamborel)
set(CPACK_PACKAGE_VENDOR "The Tamborel developers")
set(CPACK_PACKAGE_CONTACT ${TAMBOREL_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${TAMBOREL_HOMEPAGE})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAMBOREL_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SOURCE tamborel)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The -dbgsym packages take the programs' symbols and strip them itself (so CPACK_STRIP_FILES stays off).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/FinishDbgsym.cmake ${CMAKE_CURRENT_LIST_DIR}/DropLdconfig.cmake)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Lines of at most 80 characters, as the control file wants them: the summary, then the description.
set(common
  "Tamborel generates a source sound (band-pass noise, white noise or a sine) or"
  "loads a sound file, and modulates it period by period with a rhythm envelope:"
  "in amplitude, in time, by clipping or through a modulator, with a random"
  "variation of every period and of its strength.")
set(CPACK_DEBIAN_CLI_PACKAGE_NAME tamborel-cli)
string(JOIN "\n" CPACK_DEBIAN_CLI_DESCRIPTION "impose a rhythm on a sound, from the command line" ${common}
  "This package holds the command-line program tamborel-cli, which needs no"
  "display and no sound server: for scripts, many files and servers. It writes"
  "the same bytes as the window for the same inputs.")
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION sound)

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME tamborel)
string(JOIN "\n" CPACK_DEBIAN_WINDOW_DESCRIPTION "impose a rhythm on a sound" ${common}
  "This package holds the window, where the envelope is drawn with the mouse and"
  "the result is heard, with its desktop entry and the MIME type of envelope"
  "files. The command-line program comes with tamborel-cli.")
set(CPACK_COMPONENT_WINDOW_DEPENDS cli)

# The Python module: the core linked in, for the Python 3 it was built for.
set(CPACK_DEBIAN_PYDEB_PACKAGE_NAME python3-tamborel)
string(JOIN "\n" CPACK_DEBIAN_PYDEB_DESCRIPTION "impose a rhythm on a sound, from Python" ${common}
  "This package holds the Python module tamborel: numpy arrays in and out, the"
  "same bytes as the command line for the same settings, and a transform for"
  "augmentation pipelines.")
set(CPACK_DEBIAN_PYDEB_PACKAGE_SECTION python)
list(GET TAMBOREL_PYTHON_VERSIONS 0 python_this)
list(GET TAMBOREL_PYTHON_VERSIONS 1 python_next)
set(CPACK_DEBIAN_PYDEB_PACKAGE_DEPENDS "python3 (>= ${python_this}), python3 (<< ${python_next}), python3-numpy")
# The bundles in /usr/lib/lv2, /usr/lib/clap and /usr/lib/vst3, where hosts look (no multiarch folder);
# their Depends are the libraries the modules link, and the virtual names say what hosts they serve.
set(CPACK_DEBIAN_PLUGIN_PACKAGE_NAME tamborel-plugins)
string(JOIN "\n" CPACK_DEBIAN_PLUGIN_DESCRIPTION "impose a rhythm on a sound, as LV2, CLAP and VST3 plugins" ${common}
  "This package holds the rhythm as a plugin for hosts such as Ardour, REAPER,"
  "Bitwig, Carla and Qtractor, in a mono and a stereo form, in the LV2, CLAP and"
  "VST3 formats. It runs the same rhythm as the command line, as a stream, and"
  "the host's generic controls set it.")
set(CPACK_DEBIAN_PLUGIN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PLUGIN_PACKAGE_PROVIDES "lv2-plugin, clap-plugin, vst3-plugin")
set(CPACK_TAMBOREL_NO_LDCONFIG tamborel-plugins)
# Qt loads the icon's SVG support as a plugin, which no linked library brings.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS libqt6svg6)
include(CPack)

# The names of what make package writes, one a line, for whoever checks them (.ci/run).
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(package_files)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(stem ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(tail ${PROJECT_VERSION}-${TAMBOREL_DEBIAN_REVISION}_${arch})
  list(APPEND package_files ${PROJECT_BINARY_DIR}/${stem}_${tail}.deb ${PROJECT_BINARY_DIR}/${stem}-dbgsym_${tail}.ddeb)
endforeach()
list(JOIN package_files "\n" package_files)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/package-files "${package_files}\n")
