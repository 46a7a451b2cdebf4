# Records replies through the records list reader and every derived text of a
# voice record, and transcript texts through the diarized transcript reader.
# The list reader's objects come from domain_files.cmake.
quillory_fuzz(record_item_fuzz
  SOURCES record_item_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/screens/records/diarized_transcript.cpp
          $<TARGET_OBJECTS:domain_files_fuzz_lists> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_domain_files_deps})
