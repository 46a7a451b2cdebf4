# The PDF engine on busy A1 sheets generated at start (testing/drawing_sheets):
# first frame, pan frames, a zoom to 4x and paging through 100 sheets, each
# beside the raw poppler and cairo cost of the same work in the same run.
if(TARGET engine_ui_pdf AND TARGET quillory_testing)
  quillory_pkg_modules(BENCH_PDF_POPPLER poppler-glib)
  quillory_bench(pdf_engine_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdf_engine_bench.cpp
    DEPS engine_ui_pdf app_screens_assessments_tender_widgets quillory_testing quillory_drawing_sheets
         PkgConfig::BENCH_PDF_POPPLER)
endif()
