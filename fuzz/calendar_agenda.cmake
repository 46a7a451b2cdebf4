# The compact agenda's selection and grouping over event lists decoded from
# arbitrary bodies, at times and spans the bytes choose; compiled for the
# target so they carry the instrumentation.
set(calendar_agenda_records_dir ${CMAKE_SOURCE_DIR}/vondi_common/calendar/models)
quillory_fuzz(calendar_agenda_fuzz
  SOURCES calendar_agenda_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/calendar/calendar_agenda_entries.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/calendar/sources/provider_events_source.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/calendar/api/calendar_replies.cpp
          ${calendar_agenda_records_dir}/calendar_enums.cpp
          ${calendar_agenda_records_dir}/calendar_read.cpp
          ${calendar_agenda_records_dir}/calendar_event.cpp
          ${calendar_agenda_records_dir}/calendar_account.cpp
          ${calendar_agenda_records_dir}/calendar_entry.cpp
          ${calendar_agenda_records_dir}/calendar_scope.cpp
          ${calendar_agenda_records_dir}/calendar_range.cpp
          ${calendar_agenda_records_dir}/calendar_source.cpp
  DEPS vondi_models ${fuzz_model_deps} engine_async)
