# The agent event stream: bytes cut into chunks by the input itself through
# the line reader, then the JSON reading and the event decoder. (The line
# splitter comes with the API library, which other objects here need whole.)
quillory_fuzz_objects(chat_stream_fuzz_objects
  SOURCES ${CMAKE_SOURCE_DIR}/vondi_common/services/chat/sse_event_reader.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/services/chat/go_agent_event.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/services/chat/sse_data_shape.cpp
  DEPS ${fuzz_model_deps} vondi_models_chat)
quillory_fuzz(chat_stream_fuzz
  SOURCES chat_stream_fuzz.cpp $<TARGET_OBJECTS:chat_stream_fuzz_objects> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} vondi_models_chat)
