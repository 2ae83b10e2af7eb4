# The level check refuses an include that runs up a level and passes one that
# runs down, on a small tree of its own.
#
#   cmake -DCHECK=<check_include_levels.cmake> -DWORK_DIR=<scratch dir> -P include_levels_test.cmake

function(write_tree root records_include)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/ground/text.hpp" "#pragma once\n")
  file(WRITE "${root}/records/user_records.hpp" "#pragma once\n#include \"${records_include}\"\n")
  file(WRITE "${root}/services/user_service.hpp" "#pragma once\n#include \"records/user_records.hpp\"\n")
endfunction()

function(run_check root out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -P "${CHECK}"
                  RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_QUIET)
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

write_tree("${WORK_DIR}/down" "ground/text.hpp")
run_check("${WORK_DIR}/down" result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a downward include was refused:\n${output}")
endif()

write_tree("${WORK_DIR}/up" "services/user_service.hpp")
run_check("${WORK_DIR}/up" result output)
if(result EQUAL 0 OR NOT output MATCHES "records/user_records.hpp \\(records/, level 1\\) includes services/user_service.hpp")
  message(FATAL_ERROR "an upward include passed:\n${output}")
endif()

write_tree("${WORK_DIR}/unknown" "ground/text.hpp")
file(WRITE "${WORK_DIR}/unknown/reports/report.hpp" "#pragma once\n")
run_check("${WORK_DIR}/unknown" result output)
if(result EQUAL 0 OR NOT output MATCHES "reports/report.hpp: no level")
  message(FATAL_ERROR "a file of a folder without a level passed:\n${output}")
endif()
