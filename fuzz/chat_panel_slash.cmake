# The chat panel's slash-command reply texts on arbitrary replies and numbers.
quillory_fuzz(chat_panel_slash_fuzz
  SOURCES chat_panel_slash_fuzz.cpp ${CMAKE_SOURCE_DIR}/vondi_common/widgets/chat/floating_chat_panel_slash_format.cpp
  DEPS vondi_utils)
