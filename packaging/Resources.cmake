# Windows resources of a program: a version resource and an application
# manifest, generated from the templates beside this file and compiled by the
# toolchain's resource compiler (windres with mingw-w64).
#
# df_add_windows_resources(<target> DESCRIPTION <one line>)
function(df_add_windows_resources target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
  set(DF_RC_PROGRAM ${target})
  set(DF_RC_FILE_NAME ${target}.exe)
  set(DF_RC_PRODUCT_NAME ${PROJECT_NAME})
  set(DF_RC_DESCRIPTION "${ARG_DESCRIPTION}")
  set(dir ${CMAKE_BINARY_DIR}/resources/${target})
  set(DF_RC_MANIFEST ${dir}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/app.manifest.in
                 ${DF_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/version.rc.in
                 ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_property(SOURCE ${dir}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${DF_RC_MANIFEST})
endfunction()
