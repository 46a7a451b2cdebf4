# The typed-observation reader and writer, and the visit's stored drafts read back.
set(fuzz_inspection_capture_deps vondi_models vondi_utils vondi_logging vondi_json engine_async)
quillory_fuzz_objects(inspection_capture_fuzz_objects
  SOURCES ${CMAKE_SOURCE_DIR}/app/screens/inspections/capture/parsed_reading.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/inspections/capture/capture_draft.cpp
  DEPS ${fuzz_inspection_capture_deps})
quillory_fuzz(reading_parse_fuzz
  SOURCES reading_parse_fuzz.cpp $<TARGET_OBJECTS:inspection_capture_fuzz_objects>
  DEPS ${fuzz_inspection_capture_deps})
quillory_fuzz(inspection_drafts_fuzz
  SOURCES inspection_drafts_fuzz.cpp $<TARGET_OBJECTS:inspection_capture_fuzz_objects>
  DEPS ${fuzz_inspection_capture_deps})
