# The hidden block of a task description: parse and strip over a 1 MB text
# holding 10,000 opening markers and no closing one, against one pass of
# std::string_view::find over its markers; and the roll-up of a 5,000-task
# subtree against decoding that subtree's reply.
if(TARGET vondi_project_management_models)
  quillory_bench(task_metadata_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/task_metadata_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/retained_heap_main.cpp
    DEPS vondi_project_management_models vondi_project_management_utils vondi_models)
endif()
