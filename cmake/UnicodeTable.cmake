# The Unicode table of the script-object runtime is generated from the unicode-data package's files
# (scripts/install-deps.sh installs it); the generated source is never kept in the tree.
set(VEL_UNICODE_DATA_DIR /usr/share/unicode CACHE PATH "Folder of the Unicode character database files")
set(VEL_UNICODE_DATA_FILES
  ${VEL_UNICODE_DATA_DIR}/UnicodeData.txt ${VEL_UNICODE_DATA_DIR}/CaseFolding.txt
  ${VEL_UNICODE_DATA_DIR}/DerivedAge.txt)
foreach(file IN LISTS VEL_UNICODE_DATA_FILES)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: install the Debian package unicode-data")
  endif()
endforeach()
set(VEL_UNICODE_TABLE ${CMAKE_BINARY_DIR}/generated/Javascript/JS_UnicodeTable.cpp)
add_custom_command(
  OUTPUT ${VEL_UNICODE_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/Javascript
  COMMAND make_unicode_table ${VEL_UNICODE_DATA_DIR} ${VEL_UNICODE_TABLE}
  DEPENDS make_unicode_table ${VEL_UNICODE_DATA_FILES}
  COMMENT "Writing the Unicode table")
target_sources(engine_Javascript PRIVATE ${VEL_UNICODE_TABLE})
