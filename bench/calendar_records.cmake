# Reading a month of calendar events from parsed JSON, beside parsing the same body.
quillory_bench(calendar_records_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_records_bench.cpp
  DEPS vondi_calendar_models)
