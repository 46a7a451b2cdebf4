# A pooled overlay change's derived values and the mark filing texts on
# arbitrary texts; the shared record objects come from models.cmake.
quillory_fuzz_objects(pooled_changes_fuzz_records
  SOURCES ${CMAKE_SOURCE_DIR}/app/models/pooled_overlay_change.cpp
          ${CMAKE_SOURCE_DIR}/app/models/mark_filing.cpp
          ${CMAKE_SOURCE_DIR}/app/models/record_read.cpp
  DEPS ${fuzz_model_deps})
quillory_fuzz(pooled_changes_fuzz
  SOURCES pooled_changes_fuzz.cpp $<TARGET_OBJECTS:pooled_changes_fuzz_records> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
