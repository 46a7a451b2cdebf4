# The session's tool timeline: streamed parts folded through the persistent
# timeline and its index, against the plain walking fold.
quillory_fuzz(chat_timeline_fuzz
  SOURCES chat_timeline_fuzz.cpp $<TARGET_OBJECTS:chat_chatrec_fuzz_records>
          ${CMAKE_SOURCE_DIR}/vondi_common/providers/chat/tool_part_index.cpp
  DEPS ${fuzz_chat_record_deps})
