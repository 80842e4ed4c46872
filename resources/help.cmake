# The Spanish help guide, shipped beside the program as build/ZOLV.html.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/help/ZOLV.html ${CMAKE_BINARY_DIR}/ZOLV.html COPYONLY)
