# Document figures, tables and the gantt component. Run under xvfb-run -a.
if(TARGET vondi_remote_ui AND TARGET quillory_remote_ui_compiler)
  quillory_bench(remote_ui_components_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/remote_ui_components_bench.cpp
    DEPS vondi_remote_ui quillory_remote_ui_compiler quillory_testing)
endif()
