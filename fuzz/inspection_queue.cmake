# The capture queue's sidecar reader, and a queue folder built from the input
# and listed by the capture store.
set(fuzz_inspection_queue_deps vondi_utils vondi_logging vondi_json engine_async)
quillory_fuzz_objects(inspection_queue_fuzz_store
  SOURCES ${CMAKE_SOURCE_DIR}/app/services/inspection/pending_capture.cpp
          ${CMAKE_SOURCE_DIR}/app/services/inspection/pending_capture_store.cpp
          ${CMAKE_SOURCE_DIR}/app/services/records/queue_files.cpp
          ${CMAKE_SOURCE_DIR}/app/services/records/upload_backoff.cpp
  DEPS ${fuzz_inspection_queue_deps})
quillory_fuzz(capture_sidecar_fuzz
  SOURCES capture_sidecar_fuzz.cpp $<TARGET_OBJECTS:inspection_queue_fuzz_store>
  DEPS ${fuzz_inspection_queue_deps})
quillory_fuzz(capture_folder_fuzz
  SOURCES capture_folder_fuzz.cpp $<TARGET_OBJECTS:inspection_queue_fuzz_store>
  DEPS ${fuzz_inspection_queue_deps})
