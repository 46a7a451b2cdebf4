# Laying 50 patches over a month of 2,000 events beside copying that list, and
# decoding a 2,000-event list reply beside parsing its text.
quillory_bench(calendar_client_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_client_bench.cpp
  DEPS vondi_calendar_state)
