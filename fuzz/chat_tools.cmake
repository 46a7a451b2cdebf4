# The chat's tool timeline texts (titles, lanes, flags, previews, answered
# questions) over tool calls built from arbitrary bytes.
quillory_fuzz(chat_tools_fuzz
  SOURCES chat_tools_fuzz.cpp $<TARGET_OBJECTS:chat_chatrec_fuzz_records>
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/chat/chat_widgets_tools.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/providers/chat/delegate_lane_identity.cpp
  DEPS ${fuzz_chat_record_deps})
