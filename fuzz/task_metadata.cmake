# Task descriptions through the hidden block's reader, stripper and writer,
# and detail replies through the decode and the subtree roll-up. The block and
# the task writes are compiled for the target; the records are the shared
# objects (models.cmake).
quillory_fuzz(task_metadata_fuzz
  SOURCES task_metadata_fuzz.cpp ${CMAKE_SOURCE_DIR}/vondi_common/project_management/models/issue_metadata.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/project_management/utils/task_writes.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
