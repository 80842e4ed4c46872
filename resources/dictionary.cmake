# The sample dictionary beside the program: build/ZOLV.mdb, made from the schema and the sample
# rows. It is written to a temporary name first so that a failed run leaves no half-made file.
find_program(ZOLV_SQLITE3 sqlite3 REQUIRED)
set(ZOLV_DICTIONARY_SQL
  ${CMAKE_CURRENT_SOURCE_DIR}/dictionary/schema.sql
  ${CMAKE_CURRENT_SOURCE_DIR}/dictionary/sample.sql)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/ZOLV.mdb
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/ZOLV.mdb.tmp
  COMMAND ${ZOLV_SQLITE3} -bail ${CMAKE_BINARY_DIR}/ZOLV.mdb.tmp
          ".read ${CMAKE_CURRENT_SOURCE_DIR}/dictionary/schema.sql"
          ".read ${CMAKE_CURRENT_SOURCE_DIR}/dictionary/sample.sql"
  COMMAND ${CMAKE_COMMAND} -E rename ${CMAKE_BINARY_DIR}/ZOLV.mdb.tmp ${CMAKE_BINARY_DIR}/ZOLV.mdb
  DEPENDS ${ZOLV_DICTIONARY_SQL}
  COMMENT "Sample dictionary ZOLV.mdb"
  VERBATIM)
add_custom_target(zolv_dictionary ALL DEPENDS ${CMAKE_BINARY_DIR}/ZOLV.mdb)
if(TARGET ZOLV)
  add_dependencies(ZOLV zolv_dictionary)
endif()
