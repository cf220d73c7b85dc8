# Layers the build enforces.
#
# Each layer of Digitforge is one top-level folder and one static library.
# Layers are declared lowest first; a layer sees only its own folder and the
# folders of the layers declared before it, and links the layer right below.
# Each layer gets an include tree of its own in the build folder, made of
# links to exactly those source folders, and that tree is its only include
# path; an include that reaches up a layer names a file that is not there, so
# it fails to compile instead of waiting for a reviewer.

# df_add_layer(<target> FOLDER <folder> [STACK <name>] SOURCES <file>...)
# STACK names the program whose layers these are (Digitforge's by default):
# each program's stack is separate, so Clockstamp sees nothing of Digitforge.
function(df_add_layer target)
  cmake_parse_arguments(ARG "" "FOLDER;STACK" "SOURCES" ${ARGN})
  if(NOT ARG_STACK)
    set(ARG_STACK digitforge)
  endif()
  get_property(below GLOBAL PROPERTY DF_LAYER_FOLDERS_${ARG_STACK})
  get_property(lower_target GLOBAL PROPERTY DF_LAYER_TOP_${ARG_STACK})
  set(tree ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  set(seen ${below} ${ARG_FOLDER})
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
           SYMBOLIC COPY_ON_ERROR)
    endif()
  endforeach()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${tree})
  if(lower_target)
    target_link_libraries(${target} PUBLIC ${lower_target})
  endif()
  set_property(GLOBAL APPEND PROPERTY DF_LAYER_FOLDERS_${ARG_STACK}
               ${ARG_FOLDER})
  set_property(GLOBAL PROPERTY DF_LAYER_TOP_${ARG_STACK} ${target})
endfunction()
