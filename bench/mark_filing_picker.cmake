# The mark filing card's picker over a 10,000-item line-item tree: the rows
# built once, and filtered per typed character.
if(TARGET app_screens_assessments_tender_mark_filing)
  quillory_bench(mark_filing_picker_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mark_filing_picker_bench.cpp
    DEPS app_screens_assessments_tender_mark_filing)
endif()
