# Layers the build enforces.
#
# Every library of the programs sees only the folders of its own layer and of
# the layers below it. Each layer gets an include tree of its own in the build
# folder, made of links to exactly those source folders, and that tree is its
# only include path; an include that reaches up a layer names a file that is
# not there, so it fails to compile instead of waiting for a reviewer.

# df_add_layer(<target> SEES <folder>... SOURCES <file>... [LINKS <target>...])
# SEES lists the source folders (relative to the project root) visible to the
# layer: its own and every lower one. LINKS names the layer right below.
function(df_add_layer target)
  cmake_parse_arguments(ARG "" "" "SEES;SOURCES;LINKS" ${ARGN})
  set(tree ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${tree})
  foreach(folder IN LISTS ARG_SEES)
    get_filename_component(parent ${tree}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${tree}/${folder}
         SYMBOLIC COPY_ON_ERROR)
  endforeach()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${tree})
  if(ARG_LINKS)
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  endif()
endfunction()
