# The chat panel's slash-command reply texts on arbitrary replies and numbers.
quillory_fuzz(chat_panel_slash_fuzz
  SOURCES chat_panel_slash_fuzz.cpp ${CMAKE_SOURCE_DIR}/vondi_common/widgets/chat/floating_chat_panel_slash_format.cpp
  DEPS vondi_utils)
# The composer's ghost text in a text buffer under arbitrary edits (GTK's text
# buffer needs no display).
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_GHOST_GTK gtk+-3.0)
quillory_fuzz(chat_panel_ghost_fuzz
  SOURCES chat_panel_ghost_fuzz.cpp ${CMAKE_SOURCE_DIR}/vondi_common/widgets/chat/floating_chat_panel_ghost.cpp
  DEPS PkgConfig::FUZZ_GHOST_GTK)
