# The take-off workbench: one commit, and writing and reading its layout, on
# four panels with 200 tabs.
if(TARGET app_services_providers)
  quillory_bench(takeoff_workspace_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/takeoff_workspace_bench.cpp
    DEPS app_services_providers)
endif()
