# The changelog reader and its strict version order on arbitrary text.
quillory_fuzz_objects(changelog_fuzz_parser
  SOURCES ${CMAKE_SOURCE_DIR}/app/core/changelog/changelog_parse.cpp
  DEPS engine_async vondi_utils)
quillory_fuzz(changelog_fuzz
  SOURCES changelog_fuzz.cpp $<TARGET_OBJECTS:changelog_fuzz_parser>
  DEPS engine_async vondi_utils)
