# The npm files that are embedded with the front end (tools/frontend_vendor.txt)
# are copied into one tree, laid out by their asset keys, so that the asset
# packer takes it as a second root beside frontend/:
#   QUORBEL_FRONTEND_VENDOR_DIR    the tree
#   QUORBEL_FRONTEND_VENDOR_FILES  its files (depend on them)
#   quorbel_frontend_vendor        the target that fills it

set(QUORBEL_FRONTEND_VENDOR_DIR "${CMAKE_BINARY_DIR}/frontend-vendor")
set(vendor_manifest "${CMAKE_SOURCE_DIR}/tools/frontend_vendor.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${vendor_manifest}")

file(STRINGS "${vendor_manifest}" vendor_lines REGEX "^/")
set(QUORBEL_FRONTEND_VENDOR_FILES)
foreach(vendor_line IN LISTS vendor_lines)
  string(REGEX MATCH "^([^ ]+) +([^ ]+)$" matched "${vendor_line}")
  if(NOT matched)
    message(FATAL_ERROR "tools/frontend_vendor.txt: unreadable line '${vendor_line}'")
  endif()
  set(vendor_source "${CMAKE_SOURCE_DIR}/node_modules/${CMAKE_MATCH_2}")
  set(vendor_copy "${QUORBEL_FRONTEND_VENDOR_DIR}${CMAKE_MATCH_1}")
  if(NOT EXISTS "${vendor_source}")
    message(FATAL_ERROR "${vendor_source} is missing: install the npm packages first (scripts/install-deps or npm ci)")
  endif()
  add_custom_command(OUTPUT "${vendor_copy}"
    COMMAND ${CMAKE_COMMAND} -E copy "${vendor_source}" "${vendor_copy}"
    DEPENDS "${vendor_source}" VERBATIM)
  list(APPEND QUORBEL_FRONTEND_VENDOR_FILES "${vendor_copy}")
endforeach()

add_custom_target(quorbel_frontend_vendor ALL DEPENDS ${QUORBEL_FRONTEND_VENDOR_FILES})
