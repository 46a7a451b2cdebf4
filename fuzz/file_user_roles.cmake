# Arbitrary replies through a file's invitation and refresh, and arbitrary role
# lists over file selections through the share dialogs' batch choices.
quillory_fuzz(file_user_roles_fuzz
  SOURCES file_user_roles_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/files/assessment_file_share_rules.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} engine_async)
