# Layers the build enforces.
#
# Each layer is one folder and one static library. cmake/layers.txt declares
# the layers and what each stands on; a layer sees only its own folder and the
# folders of the layers beneath it, and links the layers right below it. Each
# layer gets an include tree of its own in the build folder, made of links to
# exactly those source folders, and that tree is its only include path; an
# include that reaches a layer it does not stand on names a file that is not
# there, so it fails to compile instead of waiting for a reviewer.
#
# The links must be real: a copy of a folder would let a build compile headers
# that no longer match their sources, so a build folder that cannot hold
# symbolic links stops the configuration instead.

include(${CMAKE_CURRENT_LIST_DIR}/Warnings.cmake)

set(DF_LAYER_LIST ${CMAKE_CURRENT_LIST_DIR}/layers.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DF_LAYER_LIST})

# Reads the list into global properties: DF_LAYERS (every folder, lowest
# first) and DF_LAYER_BELOW_<folder> (the folders right below it).
function(df_read_layer_list)
  file(STRINGS ${DF_LAYER_LIST} lines REGEX "^[^#].*:")
  set(folders)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([^:]+):(.*)$" _ "${line}")
    set(folder ${CMAKE_MATCH_1})
    string(STRIP "${CMAKE_MATCH_2}" below)
    separate_arguments(below UNIX_COMMAND "${below}")
    foreach(lower IN LISTS below)
      if(NOT lower IN_LIST folders)
        message(FATAL_ERROR "layers.txt: ${folder} stands on ${lower}, "
                            "which is not declared before it")
      endif()
    endforeach()
    list(APPEND folders ${folder})
    set_property(GLOBAL PROPERTY DF_LAYER_BELOW_${folder} "${below}")
  endforeach()
  set_property(GLOBAL PROPERTY DF_LAYERS "${folders}")
endfunction()
df_read_layer_list()

# df_layer_seen(<out> <folder>): the folder and every folder beneath it.
function(df_layer_seen out folder)
  set(seen ${folder})
  set(todo ${folder})
  while(todo)
    list(POP_FRONT todo current)
    get_property(below GLOBAL PROPERTY DF_LAYER_BELOW_${current})
    foreach(lower IN LISTS below)
      if(NOT lower IN_LIST seen)
        list(APPEND seen ${lower})
        list(APPEND todo ${lower})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# df_add_layer(<target> FOLDER <folder> SOURCES <file>...): the layer of the
# declared folder, built from the sources. The layers it stands on must have
# been added before it.
function(df_add_layer target)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES" ${ARGN})
  get_property(declared GLOBAL PROPERTY DF_LAYERS)
  if(NOT ARG_FOLDER IN_LIST declared)
    message(FATAL_ERROR "${ARG_FOLDER} is not declared in layers.txt")
  endif()
  df_layer_seen(seen ${ARG_FOLDER})
  set(tree ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  foreach(folder IN LISTS seen)
    # A folder inside another seen folder comes with it.
    set(inside FALSE)
    foreach(outer IN LISTS seen)
      string(FIND "${folder}" "${outer}/" at)
      if(at EQUAL 0)
        set(inside TRUE)
      endif()
    endforeach()
    if(NOT inside)
      get_filename_component(parent ${tree}/${folder} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${tree}/${folder}
           RESULT linked SYMBOLIC)
      if(NOT linked EQUAL 0)
        message(FATAL_ERROR "cannot make the symbolic link ${tree}/${folder} "
          "to ${PROJECT_SOURCE_DIR}/${folder} (${linked}). Each layer's "
          "include tree is made of links to the source folders: put the "
          "build folder on a file system that holds symbolic links and, on "
          "Windows, configure as a user allowed to create them.")
      endif()
    endif()
  endforeach()
  add_library(${target} STATIC ${ARG_SOURCES})
  df_target_warnings(${target})
  target_include_directories(${target} PUBLIC ${tree})
  get_property(below GLOBAL PROPERTY DF_LAYER_BELOW_${ARG_FOLDER})
  foreach(lower IN LISTS below)
    get_property(lower_target GLOBAL PROPERTY DF_LAYER_TARGET_${lower})
    if(NOT lower_target)
      message(FATAL_ERROR "${ARG_FOLDER} stands on ${lower}, not added yet")
    endif()
    target_link_libraries(${target} PUBLIC ${lower_target})
  endforeach()
  set_property(GLOBAL PROPERTY DF_LAYER_TARGET_${ARG_FOLDER} ${target})
endfunction()
