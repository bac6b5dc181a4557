# The AppStream metainfo from its template. Its web addresses are the project's own or absent:
# TC_PROJECT_URL (empty by default) is where the project publishes its source tree; with it the
# metainfo names it as the homepage and points its screenshots at docs/screenshots there. Without
# it there is no address to give, and the metainfo has neither.
#
# Also runs as a script (tests): cmake -DTC_SOURCE=DIR -DTC_PROJECT_URL=URL -DOUT=FILE -P Metainfo.cmake
set(TC_SCREENSHOTS
  "race.png|A race through the city at dusk"
  "ride_traffic.png|A ride against the clock through traffic"
  "menu_vehicle_selection.png|Choosing a rider and a bike"
  "options_controls.png|Every control can be rebound")

function(tc_write_metainfo source url out)
  set(TC_METAINFO_URLS "")
  set(TC_METAINFO_SCREENSHOTS "")
  if(url)
    string(REGEX REPLACE "/+$" "" url "${url}")
    set(TC_METAINFO_URLS "  <url type=\"homepage\">${url}</url>\n")
    set(shots "  <screenshots>\n")
    set(type " type=\"default\"")
    foreach(entry ${TC_SCREENSHOTS})
      string(REPLACE "|" ";" fields "${entry}")
      list(GET fields 0 file)
      list(GET fields 1 caption)
      if(NOT EXISTS ${source}/docs/screenshots/${file})
        message(FATAL_ERROR "metainfo: docs/screenshots/${file} does not exist")
      endif()
      string(APPEND shots "    <screenshot${type}>\n      <caption>${caption}</caption>\n"
                          "      <image>${url}/docs/screenshots/${file}</image>\n    </screenshot>\n")
      set(type "")
    endforeach()
    string(APPEND shots "  </screenshots>\n")
    set(TC_METAINFO_SCREENSHOTS "${shots}")
  endif()
  configure_file(${source}/dist/org.example.ThrottleCity.metainfo.xml.in ${out} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  tc_write_metainfo("${TC_SOURCE}" "${TC_PROJECT_URL}" "${OUT}")
endif()
