# The page rail on a 200-sheet set generated at start (testing/drawing_sheets):
# its first frame, the visible thumbnails beside raw poppler, scroll frames,
# and a main-view render while the rail renders.
if(TARGET app_screens_assessments_tender_navigator AND TARGET quillory_testing)
  quillory_pkg_modules(BENCH_RAIL_POPPLER poppler-glib)
  quillory_bench(page_navigator_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_navigator_bench.cpp
    DEPS app_screens_assessments_tender_navigator quillory_testing quillory_drawing_sheets PkgConfig::BENCH_RAIL_POPPLER)
endif()
