# Installs the build into a scratch prefix and checks what desktops need of
# it: a valid desktop entry that starts the installed program, and its icon in
# every hicolor size.
#
#   cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch dir> -P install_test.cmake

set(app_id "it.dalvenor.quorbel")
set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the install failed:\n${output}")
endif()

file(GLOB_RECURSE build_files "${prefix}/*/CMakeFiles/*" "${prefix}/*cmake_install.cmake")
if(build_files)
  message(FATAL_ERROR "the install holds files of the build itself: ${build_files}")
endif()

set(entry "${prefix}/share/applications/${app_id}.desktop")
find_program(validate desktop-file-validate)
if(NOT validate)
  message(FATAL_ERROR "desktop-file-validate is missing (package desktop-file-utils, scripts/install-deps)")
endif()
execute_process(COMMAND "${validate}" "${entry}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate refuses ${entry}:\n${output}")
endif()

file(STRINGS "${entry}" exec_lines REGEX "^Exec=")
if(NOT exec_lines STREQUAL "Exec=${prefix}/bin/quorbel" OR NOT EXISTS "${prefix}/bin/quorbel")
  message(FATAL_ERROR "the entry does not start the installed program: ${exec_lines}")
endif()

foreach(size 16 24 32 48 64 128 256 512)
  set(icon "${prefix}/share/icons/hicolor/${size}x${size}/apps/${app_id}.png")
  if(NOT EXISTS "${icon}")
    message(FATAL_ERROR "missing icon ${icon}")
  endif()
  # A PNG holds its width and height as 32-bit big-endian numbers from byte 16.
  file(READ "${icon}" header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${header}" 0 8 width_hex)
  string(SUBSTRING "${header}" 8 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${icon} is ${width}x${height}, not ${size}x${size}")
  endif()
endforeach()
