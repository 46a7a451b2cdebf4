# The per-assessment event stream: 10,000 entity events from a loopback stream to a listener.
if(TARGET app_services_providers AND TARGET quillory_testing)
  quillory_bench(assessment_stream_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/assessment_stream_bench.cpp
    DEPS app_services_providers quillory_testing PkgConfig::SOUP)
endif()
