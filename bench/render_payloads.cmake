# Checking a 200-page report payload beside hashing its HTML twice.
quillory_bench(render_payloads_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_payloads_bench.cpp
  DEPS app_services_report_renderer)
