# `cpack -G DEB` in a build folder (after building `throttle`): a Debian package of what
# Install.cmake installs, under /usr. Its dependencies come from the shared libraries the binary
# links (dpkg-shlibdeps), plus the OpenGL and EGL libraries libepoxy opens at run time.
set(CPACK_PACKAGE_NAME throttle-city)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Throttle City developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "motorbike racing game of races and rides through a city")
set(CPACK_PACKAGE_DESCRIPTION "A single-player 3D motorbike game. Pick one of nine bikes and one of
twenty levels: races are won only in first place, rides follow a chain of
checkpoints through traffic and obstacles against the clock. Plays with the
keyboard, the mouse or a gamepad.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(TC_MAINTAINER "The Throttle City developers <throttle-city@users.invalid>" CACHE STRING
  "The package's Maintainer field: whoever builds and ships the package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TC_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
if(TC_PROJECT_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TC_PROJECT_URL}")
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebGames.cmake)
set(CPACK_GENERATOR DEB)
include(CPack)
