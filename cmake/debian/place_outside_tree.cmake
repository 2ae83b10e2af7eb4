# Runs in CPack on the staged install: moves the desktop entry and the icons
# from the program's tree to where the desktop finds them, puts the command
# on the PATH, and adds the documents every Debian package carries.

set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(tree "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${tree}/bin/quorbel")
  message(FATAL_ERROR "no staged program at ${tree}/bin/quorbel")
endif()

file(MAKE_DIRECTORY "${stage}/usr/share" "${stage}/usr/bin")
foreach(shared IN ITEMS applications icons)
  file(RENAME "${tree}/share/${shared}" "${stage}/usr/share/${shared}")
endforeach()
file(RELATIVE_PATH target "${stage}/usr/bin" "${tree}/bin/quorbel")
file(CREATE_LINK "${target}" "${stage}/usr/bin/quorbel" SYMBOLIC)

set(doc "${stage}/usr/share/doc/quorbel")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_QUORBEL_DOC_DIR}/copyright" "${doc}/copyright")
execute_process(COMMAND gzip -9nc "${CPACK_QUORBEL_DOC_DIR}/changelog"
                OUTPUT_FILE "${doc}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
