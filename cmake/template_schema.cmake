# Writes every table of the empty-database template with its columns, as lines
# `{ "table", "column" },` for a C++ array, so that the program can tell a file
# made from the template (before the template carried the application id) from
# another program's file. The schema files are run in the order the template
# builder runs them, into a database in memory.
#
# cmake -DSCHEMA_DIR=<resources/db/schema> -DOUTPUT=<file> -P template_schema.cmake

file(GLOB schema_files "${SCHEMA_DIR}/*.sql")
list(SORT schema_files)
set(sql "")
foreach(schema_file IN LISTS schema_files)
  file(READ "${schema_file}" content)
  string(APPEND sql "${content}\n")
endforeach()
string(APPEND sql
  "SELECT '{ \"' || t.name || '\", \"' || c.name || '\" },' "
  "FROM sqlite_schema AS t, pragma_table_info(t.name) AS c "
  "WHERE t.type = 'table' AND t.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
  "AND (SELECT l.type FROM pragma_table_list(t.name) AS l WHERE l.schema = 'main') IS NOT 'shadow' "
  "ORDER BY t.name, c.cid;\n")
file(WRITE "${OUTPUT}.sql" "${sql}")
execute_process(
  COMMAND sqlite3 -batch -bail :memory:
  INPUT_FILE "${OUTPUT}.sql"
  OUTPUT_VARIABLE rows
  ERROR_VARIABLE failure
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The schema files do not run: ${failure}")
endif()
file(WRITE "${OUTPUT}.new" "${rows}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new" "${OUTPUT}.sql")
