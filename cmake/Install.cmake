# `cmake --install BUILD --prefix PREFIX`: the game as a desktop program. The binary in bin/, its
# content in share/throttle-city (found from the binary's own folder, see findContentDir), the
# desktop entry, the AppStream metainfo, the icon at every size the build drew, the man page.
include(GNUInstallDirs)
set(TC_APP_ID org.example.ThrottleCity)
install(TARGETS throttle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/throttle-city)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${TC_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${TC_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/dist/throttle.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# Building the game draws the icons, so an install after `--target throttle` has them.
add_dependencies(throttle tc_icons)
