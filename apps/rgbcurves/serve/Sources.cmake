# rgbcurves serve: the editor page's files, compiled into the program.
set(page_files index.html editor.css editor.js)
list(TRANSFORM page_files PREPEND ${CMAKE_CURRENT_LIST_DIR}/page/ OUTPUT_VARIABLE page_paths)
set(page_source ${CMAKE_CURRENT_BINARY_DIR}/EditorPage.cpp)
add_custom_command(
  OUTPUT ${page_source}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${page_source} "-DINPUTS=${page_files}"
          -DBASE=${CMAKE_CURRENT_LIST_DIR}/page -P ${CMAKE_CURRENT_LIST_DIR}/EmbedAssets.cmake
  DEPENDS ${page_paths} ${CMAKE_CURRENT_LIST_DIR}/EmbedAssets.cmake
  COMMENT "Embedding the editor page"
  VERBATIM)
target_sources(rgbcurves PRIVATE ${page_source} ${CMAKE_CURRENT_LIST_DIR}/BoundedServer.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/ConnectionTable.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/ConnectionThreads.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/EditorSession.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/EditorServer.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/ListenAddress.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/PixelProbe.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/RenderQueue.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/RequestStream.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/ScaledCache.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/VideoFrames.cpp)
