# System notifications: the active-list and delivery readers on arbitrary
# JSON, and the notification stream's line handling on arbitrary bytes.
quillory_fuzz_objects(system_notification_fuzz_records
  SOURCES ${CMAKE_SOURCE_DIR}/vondi_common/system_notifications/system_notification.cpp
  DEPS ${fuzz_model_deps})
quillory_fuzz(system_notification_records_fuzz
  SOURCES system_notification_records_fuzz.cpp $<TARGET_OBJECTS:system_notification_fuzz_records>
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})

quillory_fuzz_objects(system_notification_fuzz_lines
  SOURCES ${CMAKE_SOURCE_DIR}/vondi_common/system_notifications/sse_event_buffer.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/api/http_streaming_connection.cpp
  DEPS vondi_api vondi_utils engine_async)
quillory_fuzz(system_notification_stream_lines_fuzz
  SOURCES system_notification_stream_lines_fuzz.cpp $<TARGET_OBJECTS:system_notification_fuzz_lines>
  DEPS vondi_api vondi_utils engine_async)
