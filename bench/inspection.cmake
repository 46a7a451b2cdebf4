# The capture queue: listing a folder of queued captures.
if(TARGET app_services_inspection)
  quillory_bench(capture_queue_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_queue_bench.cpp
    DEPS app_services_inspection)
endif()
