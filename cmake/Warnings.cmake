# The warning flags of our own targets.
#
# They are set target by target, not for the whole directory tree, so that code
# we build but do not own (GoogleTest from source, when cross-compiling) keeps
# the flags its own build gives it. Every target of ours calls
# df_target_warnings (df_add_layer does for the layers), and
# df_check_target_warnings, called last by the root CMakeLists.txt, fails the
# configuration when a target of ours was left without them.
include_guard(GLOBAL)

# df_target_warnings(<target>): -Wall -Wextra -Wpedantic, and -Werror under
# DF_WERROR, for the target's own sources only.
function(df_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(DF_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  set_property(TARGET ${target} PROPERTY DF_WARNINGS_SET TRUE)
endfunction()

# The targets that compile sources, made in <dir> and the folders below it
# that belong to this project.
function(df_compiled_targets out dir)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_property(type TARGET ${target} PROPERTY TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    string(FIND "${subdir}/" "${PROJECT_SOURCE_DIR}/" at)
    if(at EQUAL 0)
      df_compiled_targets(below ${subdir})
      list(APPEND found ${below})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# df_check_target_warnings(): every target of this project's folders has its
# warning flags.
function(df_check_target_warnings)
  df_compiled_targets(targets ${PROJECT_SOURCE_DIR})
  set(missing)
  foreach(target IN LISTS targets)
    get_property(set TARGET ${target} PROPERTY DF_WARNINGS_SET)
    if(NOT set)
      list(APPEND missing ${target})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "targets without the project's warning flags "
                        "(call df_target_warnings on each): ${missing}")
  endif()
endfunction()
