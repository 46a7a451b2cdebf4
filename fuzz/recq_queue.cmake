# The pending recording queue: its sidecar reader, the transcript built from
# sidecar segments, refusals from replies and errors, and a queue folder built
# from the input and listed by the store.
set(recq_fuzz_sources
    ${CMAKE_SOURCE_DIR}/app/services/records/pending_recording.cpp
    ${CMAKE_SOURCE_DIR}/app/services/records/pending_recording_folder.cpp
    ${CMAKE_SOURCE_DIR}/app/services/records/pending_recording_delivery_body.cpp
    ${CMAKE_SOURCE_DIR}/app/services/records/queue_files.cpp
    ${CMAKE_SOURCE_DIR}/app/services/records/delivery_refusal.cpp)
quillory_fuzz(recq_sidecar_fuzz
  SOURCES recq_sidecar_fuzz.cpp ${recq_fuzz_sources}
  DEPS vondi_logging vondi_api vondi_utils engine_async)
quillory_fuzz(recq_folder_fuzz
  SOURCES recq_folder_fuzz.cpp ${recq_fuzz_sources}
  DEPS vondi_logging vondi_api vondi_utils engine_async)
