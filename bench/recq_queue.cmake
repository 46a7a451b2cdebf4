# The pending recording queue: listing a large folder, and a drain pass that
# finds nothing due.
if(TARGET app_services_records)
  quillory_bench(recq_queue_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/recq_queue_bench.cpp
    DEPS app_services_records)
endif()
