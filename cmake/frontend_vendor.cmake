# The npm files that are embedded with the front end (tools/frontend_vendor.txt)
# are copied, when the build is configured, into one tree laid out by their
# asset keys: QUORBEL_FRONTEND_VENDOR_DIR. The asset packer takes it as a
# second root beside frontend/. A changed manifest or npm file configures
# the build again, which copies anew.

set(QUORBEL_FRONTEND_VENDOR_DIR "${CMAKE_BINARY_DIR}/frontend-vendor")
set(vendor_manifest "${CMAKE_SOURCE_DIR}/tools/frontend_vendor.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${vendor_manifest}")

file(REMOVE_RECURSE "${QUORBEL_FRONTEND_VENDOR_DIR}")
file(STRINGS "${vendor_manifest}" vendor_lines REGEX "^/")
foreach(vendor_line IN LISTS vendor_lines)
  if(NOT vendor_line MATCHES "^(/[^ ]+) +([^ ]+)$")
    message(FATAL_ERROR "tools/frontend_vendor.txt: unreadable line '${vendor_line}'")
  endif()
  set(vendor_source "${CMAKE_SOURCE_DIR}/node_modules/${CMAKE_MATCH_2}")
  if(NOT EXISTS "${vendor_source}")
    message(FATAL_ERROR "${vendor_source} is missing: install the npm packages first (scripts/install-deps or npm ci)")
  endif()
  configure_file("${vendor_source}" "${QUORBEL_FRONTEND_VENDOR_DIR}${CMAKE_MATCH_1}" COPYONLY)
endforeach()
