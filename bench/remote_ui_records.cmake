# Document records, fields, the commercial summary and prose. Run under xvfb-run -a.
if(TARGET vondi_remote_ui AND TARGET quillory_remote_ui_compiler)
  quillory_bench(remote_ui_records_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/remote_ui_records_bench.cpp
    DEPS vondi_remote_ui quillory_remote_ui_compiler quillory_testing)
endif()
