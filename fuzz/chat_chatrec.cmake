# The agent chat's transcript and session record readers on arbitrary JSON,
# and the message reconciliation over the server lists they read.
set(fuzz_chat_record_sources
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/agent_enums.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/agent_message.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/agent_payloads.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/agent_session.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/agent_session_records.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/agent_trigger_state.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/chat_call_numbers.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/chat_message.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/lenient_json.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/session_state_buffer.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/providers/chat/message_reconciliation.cpp)
# This fragment is read before models.cmake, so it names its libraries itself:
# the records below these are linked as they are.
set(fuzz_chat_record_deps vondi_models vondi_logging vondi_utils)
quillory_fuzz_objects(chat_chatrec_fuzz_records SOURCES ${fuzz_chat_record_sources} DEPS ${fuzz_chat_record_deps})
quillory_fuzz(chat_records_fuzz
  SOURCES chat_records_fuzz.cpp $<TARGET_OBJECTS:chat_chatrec_fuzz_records>
  DEPS ${fuzz_chat_record_deps})
