# `cmake --install BUILD --prefix PREFIX`: the game as a desktop program. The binary in bin/, its
# content in share/throttle-city (found from the binary's own folder, see findContentDir), the
# desktop entry, the AppStream metainfo, the icon at every size the build drew, the man page, the
# licence and changelog. Every installed file is listed in BUILD/install_manifest.txt, which
# `./run --uninstall PREFIX` reads back (./run --install keeps a copy in the prefix).
include(GNUInstallDirs)
# Installing and packaging need only the game (built with `--target throttle`), not every test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
include(${CMAKE_CURRENT_LIST_DIR}/Metainfo.cmake)
set(TC_APP_ID org.example.ThrottleCity)
set(TC_PROJECT_URL "" CACHE STRING "The project's own web address (homepage and screenshots in the metainfo); empty: none given")
set(TC_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/throttle-city)

tc_write_metainfo(${CMAKE_SOURCE_DIR} "${TC_PROJECT_URL}" ${CMAKE_BINARY_DIR}/dist/${TC_APP_ID}.metainfo.xml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/dist/${TC_APP_ID}.metainfo.xml.in)
# Debian wants the man page and the changelog compressed, without timestamps (reproducible).
find_program(TC_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist/throttle.6.gz ${CMAKE_BINARY_DIR}/dist/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
  COMMAND ${TC_GZIP} -9nc ${CMAKE_SOURCE_DIR}/dist/throttle.6 > ${CMAKE_BINARY_DIR}/dist/throttle.6.gz
  COMMAND ${TC_GZIP} -9nc ${CMAKE_SOURCE_DIR}/dist/changelog > ${CMAKE_BINARY_DIR}/dist/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/throttle.6 ${CMAKE_SOURCE_DIR}/dist/changelog
  COMMENT "Compressing the man page and the changelog")
add_custom_target(tc_dist_files DEPENDS ${CMAKE_BINARY_DIR}/dist/throttle.6.gz ${CMAKE_BINARY_DIR}/dist/changelog.gz)

install(TARGETS throttle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/throttle-city)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${TC_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/dist/${TC_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/dist/throttle.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${CMAKE_BINARY_DIR}/dist/changelog.gz DESTINATION ${TC_DOC_DIR})
# Building the game draws the icons and compresses the man page, so an install after
# `--target throttle` has them.
add_dependencies(throttle tc_icons tc_dist_files)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
