# The project task list: a 5,000-task reply decoded, and a drop among 5,000
# top-level siblings planned, each against the bare parse of the same text;
# my tasks built from 20 projects' replies against the bare parse of those.
if(TARGET vondi_project_management_providers)
  quillory_bench(project_tasks_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_tasks_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/retained_heap_main.cpp
    DEPS vondi_project_management_providers vondi_project_management_utils vondi_models Boost::json)
endif()
