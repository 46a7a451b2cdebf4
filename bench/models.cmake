# The records: decoding and encoding a large reply of line items.
if(TARGET vondi_models)
  quillory_bench(line_item_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_item_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/retained_heap_main.cpp
    DEPS vondi_models Boost::json)
endif()
