# The viewer page host's request path mapping, and the CAD page's sheet message.
quillory_fuzz_objects(viewer_page_paths_fuzz_host
  SOURCES ${CMAKE_SOURCE_DIR}/app/widgets/viewer_host/viewer_page_host.cpp
  DEPS engine_async vondi_utils vondi_logging PkgConfig::SOUP)
quillory_fuzz(viewer_page_paths_fuzz
  SOURCES viewer_page_paths_fuzz.cpp $<TARGET_OBJECTS:viewer_page_paths_fuzz_host>
  DEPS engine_async vondi_utils vondi_logging PkgConfig::SOUP)
quillory_fuzz_objects(cad_viewer_message_fuzz_reader
  SOURCES ${CMAKE_SOURCE_DIR}/app/widgets/cad_viewer/cad_viewer_messages.cpp
  DEPS vondi_utils)
quillory_fuzz(cad_viewer_message_fuzz
  SOURCES cad_viewer_message_fuzz.cpp $<TARGET_OBJECTS:cad_viewer_message_fuzz_reader>
  DEPS vondi_utils)
