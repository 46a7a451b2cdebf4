# The export dialog's file path: a 50 MB XLSX export fetched from the loopback
# backend and saved through the save dialog, beside a bare libsoup GET and
# write of the same bytes in the same run (goal: within 1.3x), with the
# longest stall of the main loop (goal: at most 16 ms).
if(TARGET app_screens_assessments_export_options AND TARGET app_core_send_from AND TARGET quillory_testing)
  quillory_bench(export_dialog_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/export_dialog_bench.cpp
    DEPS app_screens_assessments_export_options app_core_send_from vondi_api quillory_testing PkgConfig::SOUP)
endif()
