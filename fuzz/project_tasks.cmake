# The task list's reply decoders and the in-place refresh on arbitrary bytes,
# then the sibling order and drop plans over the tasks they read; the project
# list and write replies, their order and the picker list; the company members
# reply and its people once each. The task and project writes, the task helpers
# and the company client are compiled for the target; the records are the
# shared objects (models.cmake).
quillory_fuzz(project_tasks_fuzz
  SOURCES project_tasks_fuzz.cpp ${CMAKE_SOURCE_DIR}/vondi_common/project_management/utils/task_writes.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/project_management/utils/project_writes.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/project_management/utils/task_helpers.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/settings/api/company_account_api.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
