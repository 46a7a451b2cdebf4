# The sign-in start reply reader and the texts of failed calendar calls over
# arbitrary bodies, codes and messages; compiled for the target so they carry
# the instrumentation. The connection's own sources hold coroutines, so they
# are objects of their own (see quillory_fuzz_objects).
set(fuzz_calendar_hooks_deps url_launcher_client vondi_models vondi_utils vondi_config vondi_logging vondi_api
    vondi_error vondi_providers vondi_storage engine_state)
quillory_fuzz_objects(calendar_mailbox_hooks_objects
  SOURCES ${CMAKE_SOURCE_DIR}/vondi_common/mailbox/api/sending_identities.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/calendar/calendar_connection.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/calendar/models/calendar_enums.cpp
  DEPS ${fuzz_calendar_hooks_deps})
quillory_fuzz(calendar_mailbox_hooks_fuzz
  SOURCES calendar_mailbox_hooks_fuzz.cpp $<TARGET_OBJECTS:calendar_mailbox_hooks_objects>
  DEPS ${fuzz_calendar_hooks_deps})
