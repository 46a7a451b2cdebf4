# The agent REST client's call records on arbitrary JSON, and the composer's
# slash and inline-completion helpers on arbitrary text. The chat records and
# the helpers are compiled for the target; the shared records come from
# models.cmake.
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_CHATREST_GLIB glib-2.0)
file(GLOB fuzz_chatrest_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/vondi_common/models/chat/*.cpp)
list(APPEND fuzz_chatrest_sources
  ${CMAKE_SOURCE_DIR}/vondi_common/services/chat/text_units.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/services/chat/slash_commands.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/services/chat/inline_completion.cpp)
set(fuzz_chatrest_deps ${fuzz_model_deps} PkgConfig::FUZZ_CHATREST_GLIB)
quillory_fuzz_objects(chat_chatrest_fuzz_sources SOURCES ${fuzz_chatrest_sources}
  DEPS ${fuzz_chatrest_deps})
quillory_fuzz(chat_chatrest_fuzz
  SOURCES chat_chatrest_fuzz.cpp $<TARGET_OBJECTS:chat_chatrest_fuzz_sources> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_chatrest_deps})
quillory_fuzz(chat_slash_fuzz
  SOURCES chat_slash_fuzz.cpp $<TARGET_OBJECTS:chat_chatrest_fuzz_sources> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_chatrest_deps})
