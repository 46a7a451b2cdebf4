# Compiled documents: a 1 MiB library decoded and registered, the first
# headless evaluation of a 2,000-instance document, and one dataset of it
# replaced with the widgets updated. Run under xvfb-run -a.
if(TARGET vondi_remote_ui AND TARGET quillory_remote_ui_compiler)
  quillory_bench(remote_ui_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/remote_ui_bench.cpp
            ${CMAKE_SOURCE_DIR}/vondi_common/remote_ui/tests/remote_ui_test_library.cpp
    DEPS vondi_remote_ui quillory_remote_ui_compiler quillory_testing)
endif()
