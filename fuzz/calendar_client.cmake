# The calendar client's reply readers over arbitrary bodies, and the patches
# laid over the events they decode; compiled for the target so they carry the
# instrumentation.
set(calendar_records_dir ${CMAKE_SOURCE_DIR}/vondi_common/calendar/models)
quillory_fuzz(calendar_client_fuzz
  SOURCES calendar_client_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/calendar/api/calendar_replies.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/calendar/state/calendar_mutation_state.cpp
          ${calendar_records_dir}/calendar_enums.cpp
          ${calendar_records_dir}/calendar_read.cpp
          ${calendar_records_dir}/calendar_event.cpp
          ${calendar_records_dir}/calendar_account.cpp
  DEPS vondi_models ${fuzz_model_deps})
