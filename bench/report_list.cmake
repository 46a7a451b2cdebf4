# The user's first page of reports, from the reply to the ordered list.
quillory_bench(report_list_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_list_bench.cpp
  DEPS app_services_providers quillory_testing)
