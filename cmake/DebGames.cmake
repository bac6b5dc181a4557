# Run by CPack on the staged package before it is packed: Debian keeps games in /usr/games, so the
# binary moves there from /usr/bin. It still finds its content at ../share/throttle-city.
file(GLOB_RECURSE tc_staged_bins LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/bin/throttle"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/throttle")
foreach(bin ${tc_staged_bins})
  get_filename_component(usr "${bin}" DIRECTORY)
  get_filename_component(usr "${usr}" DIRECTORY)
  file(MAKE_DIRECTORY "${usr}/games")
  file(RENAME "${bin}" "${usr}/games/throttle")
  file(GLOB tc_left "${usr}/bin/*")
  if(NOT tc_left)
    file(REMOVE_RECURSE "${usr}/bin")
  endif()
endforeach()
if(NOT tc_staged_bins)
  message(FATAL_ERROR "DebGames: no usr/bin/throttle under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
