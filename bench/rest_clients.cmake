# The product clients: decoding the measurement list reply.
if(TARGET app_services_api)
  quillory_bench(rest_clients_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/rest_clients_bench.cpp
    DEPS app_services_api)
endif()
