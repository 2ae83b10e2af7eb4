# Writes an SQL file as the body of a C++ raw string literal, so that the
# program runs the very text the template builder runs.
#
# cmake -DINPUT=<file.sql> -DOUTPUT=<file.inc> -P embed_sql.cmake

file(READ "${INPUT}" content)
string(FIND "${content}" ")sql\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's closing delimiter")
endif()
file(WRITE "${OUTPUT}.new" "R\"sql(${content})sql\"\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
