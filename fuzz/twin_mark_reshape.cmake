# The plan reshape's mark rebuild on arbitrary marks and points, and the
# review text on arbitrary saved-measurement replies. The reshape and the save
# planning it calls are compiled for the target; the clients' objects come
# from rest_replies.cmake, the mark sources from photo_marks.cmake.
# The theme library the clients link already holds the colour tokens.
set(twin_mark_reshape_mark_sources ${photo_mark_sources})
list(FILTER twin_mark_reshape_mark_sources EXCLUDE REGEX "theme/tokens/argb\\.cpp$")
quillory_fuzz(twin_mark_reshape_fuzz
  SOURCES twin_mark_reshape_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/twin_mark_reshape.cpp
          ${twin_mark_reshape_mark_sources}
          $<TARGET_OBJECTS:rest_replies_fuzz_clients> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_rest_deps} engine_async)
# The reshape's save is a coroutine: clang cannot instrument it for undefined
# behaviour with the rest (see quillory_fuzz_objects).
set_source_files_properties(${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/twin_mark_reshape.cpp
  TARGET_DIRECTORY twin_mark_reshape_fuzz PROPERTIES COMPILE_OPTIONS -fno-sanitize=undefined)
