# The layers of the tree and what each may use, enforced by the compiler: every layer is an
# OBJECT library (so that self-registering components are never dropped by the linker) whose
# sources see one include root holding only the layer's own folder and the folders it declares
# (and theirs, transitively). An #include of anything else is "No such file" at build time.
# tools/check_includes.py reads the same declarations and names the offending line.

# tc_layer(<folder> [APART] [DEPS <folder>...] [LIBS <target>...] [EXCLUDE <regex>])
#   <folder>  source folder relative to the top (platform/view); the target is tc_platform_view.
#   APART     a layer of an executable of its own (the collector): left out of tc_link_all_layers.
#   DEPS      layers it may include, declared earlier.
#   LIBS      third-party targets its code uses (passed on to whatever links it).
#   EXCLUDE   sources left out (the executable's main).
function(tc_layer dir)
  cmake_parse_arguments(L "APART" "EXCLUDE" "DEPS;LIBS" ${ARGN})
  string(REPLACE "/" "_" name "tc_${dir}")
  set(visible ${dir})
  set(dep_targets "")
  set(closure "")
  foreach(dep ${L_DEPS})
    string(REPLACE "/" "_" dep_name "tc_${dep}")
    if(NOT TARGET ${dep_name})
      message(FATAL_ERROR "layer ${dir}: ${dep} is not declared (or is declared after it)")
    endif()
    get_property(dep_visible GLOBAL PROPERTY ${dep_name}_VISIBLE)
    get_property(dep_closure GLOBAL PROPERTY ${dep_name}_CLOSURE)
    list(APPEND visible ${dep_visible})
    list(APPEND closure ${dep_closure})
    list(APPEND dep_targets ${dep_name})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY ${name}_VISIBLE ${visible})
  # The layer and every layer below it, dependencies first: what an executable using it links.
  list(APPEND closure ${name})
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY ${name}_CLOSURE ${closure})

  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${root})
  foreach(v ${visible})
    # A folder inside another visible folder is seen through the outer one's link (a link
    # made through that link would land in the source tree).
    set(inside FALSE)
    foreach(w ${visible})
      string(FIND "${v}" "${w}/" at)
      if(at EQUAL 0)
        set(inside TRUE)
      endif()
    endforeach()
    if(inside)
      continue()
    endif()
    get_filename_component(parent ${root}/${v} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${v} ${root}/${v} SYMBOLIC)
  endforeach()

  # A nested layer's sources belong to it, not to the folder around it.
  get_property(declared GLOBAL PROPERTY TC_LAYER_FOLDERS)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  set(own "")
  foreach(src ${srcs})
    set(mine TRUE)
    foreach(other ${declared})
      string(FIND "${src}" "${CMAKE_SOURCE_DIR}/${other}/" at)
      string(FIND "${other}" "${dir}/" nested)
      if(at EQUAL 0 AND nested EQUAL 0)
        set(mine FALSE)
      endif()
    endforeach()
    if(mine)
      list(APPEND own ${src})
    endif()
  endforeach()
  set(srcs ${own})
  if(L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  add_library(${name} OBJECT ${srcs})
  target_include_directories(${name} PRIVATE ${root})
  target_link_libraries(${name} PUBLIC ${dep_targets} ${L_LIBS})
  set_property(TARGET ${name} PROPERTY TC_INCLUDE_ROOT ${root})
  set_property(GLOBAL APPEND PROPERTY TC_LAYER_FOLDERS ${dir})
  if(NOT L_APART)
    set_property(GLOBAL APPEND PROPERTY TC_LAYERS ${name})
  endif()
endfunction()

# tc_link_layer(<target> <folder>...)
#   Links the objects of each named layer and of every layer below it into <target> (object
#   files are only taken from object libraries linked directly), and lets <target> include
#   what those layers may include, and no more.
function(tc_link_layer target)
  set(layers "")
  foreach(dir ${ARGN})
    string(REPLACE "/" "_" name "tc_${dir}")
    if(NOT TARGET ${name})
      message(FATAL_ERROR "tc_link_layer(${target}): ${dir} is not a declared layer")
    endif()
    get_property(closure GLOBAL PROPERTY ${name}_CLOSURE)
    list(APPEND layers ${closure})
    get_property(root TARGET ${name} PROPERTY TC_INCLUDE_ROOT)
    target_include_directories(${target} PRIVATE ${root})
  endforeach()
  list(REMOVE_DUPLICATES layers)
  target_link_libraries(${target} PRIVATE ${layers})
endfunction()

# Links every layer's objects into an executable (object files are only taken from object
# libraries linked directly) and lets it include the whole tree. Layers declared APART are not
# among them.
function(tc_link_all_layers target)
  get_property(layers GLOBAL PROPERTY TC_LAYERS)
  target_link_libraries(${target} PRIVATE ${layers})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()
