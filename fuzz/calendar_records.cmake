# The calendar's records over arbitrary JSON: the three readers, the draft made
# from the event with its checks and bodies, and the e-mail rule on the raw
# text; compiled for the target so they carry the instrumentation.
set(calendar_records_dir ${CMAKE_SOURCE_DIR}/vondi_common/calendar/models)
quillory_fuzz(calendar_records_fuzz
  SOURCES calendar_records_fuzz.cpp
          ${calendar_records_dir}/calendar_enums.cpp
          ${calendar_records_dir}/calendar_read.cpp
          ${calendar_records_dir}/calendar_event.cpp
          ${calendar_records_dir}/calendar_account.cpp
          ${calendar_records_dir}/calendar_entry.cpp
          ${calendar_records_dir}/calendar_draft.cpp
  DEPS vondi_models ${fuzz_model_deps})
