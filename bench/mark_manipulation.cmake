# The mark editor's direct manipulation and the adding of traced regions.
if(TARGET app_screens_assessments_tender_mark_editor)
  quillory_bench(mark_manipulation_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mark_manipulation_bench.cpp
    DEPS app_screens_assessments_tender_mark_editor)
endif()
