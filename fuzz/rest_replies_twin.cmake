# The 3D model page's messages on arbitrary bodies: the decoders and the
# message handling, with the product's records compiled for the target; the
# model face's reader comes from the clients' library as it is.
quillory_fuzz(twin_viewer_messages_fuzz
  SOURCES twin_viewer_messages_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/widgets/twin_viewer/twin_element_selection.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/twin_viewer/twin_viewer_messages.cpp
          $<TARGET_OBJECTS:takeoff_records_fuzz_models> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} app_services_api)
