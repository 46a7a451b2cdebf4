# The shared line-item tree: reply to published value, an optimistic group
# edit and a merge, at 10,000 items.
if(TARGET app_services_providers)
  quillory_bench(line_item_tree_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_item_tree_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/retained_heap_main.cpp
    DEPS app_services_providers Boost::json)
endif()
