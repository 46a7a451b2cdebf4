# A take-off update's failure body and reply as the viewer shows them, and the
# schedule's marks through the compared outline painted on an image surface.
# The texts and the outline are compiled for the target with the clients' and
# records' objects (rest_replies.cmake) and the measurement painters' sources
# (overlay_painter.cmake), both read before this fragment; the colours come
# with the theme library the clients link.
set(takeoff_update_fuzz_dir ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets)
quillory_fuzz(takeoff_update_fuzz
  SOURCES takeoff_update_fuzz.cpp
          ${takeoff_update_fuzz_dir}/takeoff_update_texts.cpp
          ${takeoff_update_fuzz_dir}/document_viewer_painting.cpp
          ${takeoff_update_fuzz_dir}/measurement_line_item_links.cpp
          ${overlay_painter_sources}
          $<TARGET_OBJECTS:rest_replies_fuzz_clients> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_rest_deps} PkgConfig::FUZZ_OVERLAY_CAIRO)
