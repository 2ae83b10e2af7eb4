# Refuses an include that runs from a lower level of the program up to a
# higher one (README, "Layout").
#
#   cmake -DSOURCE_DIR=<dir> -P check_include_levels.cmake
#
# Every .cpp/.hpp below SOURCE_DIR takes the level of the longest prefix in
# the table of cmake/levels.cmake that names it; a file no prefix names is
# refused, so a new folder gets its level there before it gets code. An
# include of a file outside the tree (a generated header) is not checked.

include("${CMAKE_CURRENT_LIST_DIR}/levels.cmake")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_include_levels: SOURCE_DIR is not set")
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.hpp")
list(SORT sources)
set(refusals "")
foreach(source IN LISTS sources)
  quorbel_level_of("${source}" source_level source_prefix)
  if(source_level STREQUAL "")
    string(APPEND refusals "  ${source}: no level names this file (add its folder to cmake/levels.cmake)\n")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
    if(NOT EXISTS "${SOURCE_DIR}/${included}")
      continue()
    endif()
    quorbel_level_of("${included}" included_level included_prefix)
    if(included_level STREQUAL "")
      continue()
    endif()
    if(included_level GREATER source_level)
      string(APPEND refusals
        "  ${source} (${source_prefix}, level ${source_level}) includes ${included} (${included_prefix}, level ${included_level})\n")
    endif()
  endforeach()
endforeach()

if(NOT refusals STREQUAL "")
  message(FATAL_ERROR "Includes that run up a level (a lower level must not see a higher one):\n${refusals}")
endif()
