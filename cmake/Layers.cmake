# The layers of the tree and what each may use, enforced by the compiler: every layer is an
# OBJECT library (so that self-registering components are never dropped by the linker) whose
# sources see one include root holding only the layer's own folder and the folders it declares
# (and theirs, transitively). An #include of anything else is "No such file" at build time.
# tools/check_includes.py reads the same declarations and names the offending line.

# tc_layer(<folder> [DEPS <folder>...] [LIBS <target>...] [EXCLUDE <regex>])
#   <folder>  source folder relative to the top (platform/view); the target is tc_platform_view.
#   DEPS      layers it may include, declared earlier.
#   LIBS      third-party targets its code uses (passed on to whatever links it).
#   EXCLUDE   sources left out (the executable's main).
function(tc_layer dir)
  cmake_parse_arguments(L "" "EXCLUDE" "DEPS;LIBS" ${ARGN})
  string(REPLACE "/" "_" name "tc_${dir}")
  set(visible ${dir})
  set(dep_targets "")
  foreach(dep ${L_DEPS})
    string(REPLACE "/" "_" dep_name "tc_${dep}")
    if(NOT TARGET ${dep_name})
      message(FATAL_ERROR "layer ${dir}: ${dep} is not declared (or is declared after it)")
    endif()
    get_property(dep_visible GLOBAL PROPERTY ${dep_name}_VISIBLE)
    list(APPEND visible ${dep_visible})
    list(APPEND dep_targets ${dep_name})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY ${name}_VISIBLE ${visible})

  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${root})
  foreach(v ${visible})
    get_filename_component(parent ${root}/${v} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${v} ${root}/${v} SYMBOLIC)
  endforeach()

  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  add_library(${name} OBJECT ${srcs})
  target_include_directories(${name} PRIVATE ${root})
  target_link_libraries(${name} PUBLIC ${dep_targets} ${L_LIBS})
  set_property(TARGET ${name} PROPERTY TC_INCLUDE_ROOT ${root})
  set_property(GLOBAL APPEND PROPERTY TC_LAYERS ${name})
endfunction()

# Links every layer's objects into an executable (object files are only taken from object
# libraries linked directly) and lets it include the whole tree.
function(tc_link_all_layers target)
  get_property(layers GLOBAL PROPERTY TC_LAYERS)
  target_link_libraries(${target} PRIVATE ${layers})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# tc_link_layer(<target> <folder>...)
#   Links into <target> the objects of the named layers and of every layer they use,
#   transitively (a layer's objects only reach targets that link it directly), and lets its
#   sources include what those layers see and nothing else of the tree. A test or tool that
#   links only what it tests relinks only when that changes.
function(tc_link_layer target)
  get_property(all GLOBAL PROPERTY TC_LAYERS)
  set(todo "")
  foreach(dir ${ARGN})
    string(REPLACE "/" "_" name "tc_${dir}")
    if(NOT name IN_LIST all)
      message(FATAL_ERROR "tc_link_layer(${target}): ${dir} is not a declared layer")
    endif()
    list(APPEND todo ${name})
    get_target_property(root ${name} TC_INCLUDE_ROOT)
    target_include_directories(${target} PRIVATE ${root})
  endforeach()
  set(closure "")
  while(todo)
    list(POP_FRONT todo layer)
    if(layer IN_LIST closure)
      continue()
    endif()
    list(APPEND closure ${layer})
    get_target_property(deps ${layer} INTERFACE_LINK_LIBRARIES)
    foreach(dep ${deps})
      if(dep IN_LIST all)
        list(APPEND todo ${dep})
      endif()
    endforeach()
  endwhile()
  target_link_libraries(${target} PRIVATE ${closure})
endfunction()
