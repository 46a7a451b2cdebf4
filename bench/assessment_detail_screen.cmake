# The damage-and-maintenance page over a seeded assessment of 20 photos and
# 2,000 line items: its first working frame, a tab switch and a resize across
# the mobile width. Run under xvfb-run -a.
if(TARGET app_screens_assessments_detail AND TARGET quillory_testing)
  quillory_bench(assessment_detail_screen_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/assessment_detail_screen_bench.cpp
    DEPS app_screens_assessments_detail quillory_testing)
  if(TARGET assessment_detail_screen_bench)
    target_compile_definitions(assessment_detail_screen_bench PRIVATE QUILLORY_BUNDLE_FONTS_DIR="${BUNDLE_DATA_DIR}/fonts")
  endif()
endif()
