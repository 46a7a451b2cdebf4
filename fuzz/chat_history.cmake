# The history panel's page reading, turn builder, bubble conversion and page
# check on arbitrary bytes.
set(fuzz_chat_history_sources
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/agent_enums.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/agent_message.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/agent_payloads.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/agent_rest_records.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/chat_call_numbers.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/chat_sync_records.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/chat_message.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/lenient_json.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/chat/chat_history_panel_turns.cpp)
set(fuzz_chat_history_deps vondi_models vondi_logging vondi_utils)
quillory_fuzz_objects(chat_history_fuzz_records SOURCES ${fuzz_chat_history_sources} DEPS ${fuzz_chat_history_deps})
quillory_fuzz(chat_history_fuzz
  SOURCES chat_history_fuzz.cpp $<TARGET_OBJECTS:chat_history_fuzz_records>
  DEPS ${fuzz_chat_history_deps})
