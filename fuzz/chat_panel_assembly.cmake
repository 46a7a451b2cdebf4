# The chat panel's transcript assembly (live tool merge, keyed timeline with
# folds, both viewers, a subagent's transcript) over message and part lists
# built from arbitrary bytes.
quillory_fuzz(chat_panel_assembly_fuzz
  SOURCES chat_panel_assembly_fuzz.cpp $<TARGET_OBJECTS:chat_chatrec_fuzz_records>
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/chat/floating_chat_panel_assembly.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/chat/floating_chat_panel_subagent.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/widgets/chat/chat_widgets_tools.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/providers/chat/delegate_lane_identity.cpp
  DEPS ${fuzz_chat_record_deps})
