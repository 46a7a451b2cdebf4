# The drawing viewer's mark saves: the marks to send after one edit on a page
# of 5,000 and 10,000 marks, and adopting a save reply of that size.
if(QUILLORY_BENCH AND TARGET app_screens_assessments_tender_mark_editor)
  quillory_bench(tender_mark_saves_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tender_mark_saves_bench.cpp
    DEPS app_screens_assessments_tender_mark_editor)
endif()
