# The dashboard's list: 1,000 assessments from reply text to the filtered first page, and one keystroke's filter.
if(TARGET app_screens_dashboard)
  quillory_bench(dashboard_list_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dashboard_list_bench.cpp
    DEPS app_screens_dashboard)
endif()
