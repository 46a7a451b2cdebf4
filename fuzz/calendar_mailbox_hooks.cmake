# The sign-in start reply reader and the texts of failed calendar calls over
# arbitrary bodies, codes and messages; compiled for the target so they carry
# the instrumentation.
quillory_fuzz(calendar_mailbox_hooks_fuzz
  SOURCES calendar_mailbox_hooks_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/mailbox/api/sending_identities.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/calendar/calendar_connection.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/calendar/models/calendar_enums.cpp
  DEPS url_launcher_client vondi_models ${fuzz_model_deps})
