# Voice records: a 5,000-record reply to the derived texts, a one-hour
# transcript read, and a page of 24 record cards in the grid. Run under xvfb-run -a.
if(TARGET app_screens_records)
  quillory_bench(record_item_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/record_item_bench.cpp
    DEPS app_screens_records app_services_providers engine_state)
endif()
