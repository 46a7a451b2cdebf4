# A line item's document datasets with many citations and measurement
# references, and the reference resolver over a large assessment.
if(TARGET app_screens_assessments_document)
  quillory_bench(line_item_document_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_item_document_bench.cpp
    DEPS app_screens_assessments_document)
endif()
