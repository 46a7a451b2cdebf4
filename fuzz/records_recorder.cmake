# The recording draft reader with the older-draft conversion.
quillory_fuzz_objects(recording_draft_fuzz_reader
  SOURCES ${CMAKE_SOURCE_DIR}/app/services/records/recording_draft.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/speech/transcript_segment.cpp
          ${CMAKE_SOURCE_DIR}/plugins/sonvelle/client/sonvelle.cpp
  DEPS engine_channels vondi_logging vondi_utils)
quillory_fuzz(recording_draft_fuzz
  SOURCES recording_draft_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/services/records/queue_files.cpp
          $<TARGET_OBJECTS:recording_draft_fuzz_reader>
  DEPS engine_channels vondi_logging vondi_utils)
