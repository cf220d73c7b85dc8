# One layer's probe, run as a script by CTest:
#   cmake -DCOMPILER=<c++> -DTREE=<include tree> -DOWN=<header>
#         -DFOREIGN=<header|...> -DWORK=<folder> -P layer_probe.cmake
# The layer's include tree must compile a header of its own and must not reach
# any header of a layer it does not stand on: each of those has to fail to
# compile because the file is not found, not for any other reason.

function(compile header out_result out_output)
  string(MAKE_C_IDENTIFIER "${header}" stem)
  set(source ${WORK}/${stem}.cpp)
  file(WRITE ${source} "#include \"${header}\"\n")
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${TREE} ${source}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK})
compile(${OWN} result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the layer cannot compile its own ${OWN}:\n${output}")
endif()
message(STATUS "sees ${OWN}")

string(REPLACE "|" ";" FOREIGN "${FOREIGN}")
foreach(header IN LISTS FOREIGN)
  compile(${header} result output)
  if(result EQUAL 0)
    message(FATAL_ERROR "the layer reaches ${header}")
  endif()
  string(FIND "${output}" "${header}" named)
  if(named EQUAL -1 OR NOT output MATCHES "(No such file|file not found)")
    message(FATAL_ERROR "${header} failed for another reason:\n${output}")
  endif()
  message(STATUS "cannot see ${header}")
endforeach()
