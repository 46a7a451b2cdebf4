# The tender workspace's jumps on a 10,110-item line-item tree.
if(TARGET app_services_providers)
  quillory_bench(tender_navigation_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tender_navigation_bench.cpp
    DEPS app_services_providers)
endif()
