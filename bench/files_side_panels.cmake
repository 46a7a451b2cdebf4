# The preview rail and the stats strip over a 10,000-entry library beside a
# virtual list of 10,000 plain labels, the rail's first frame at 100 and
# 10,000 entries, and the assessment-file picker over 5,000 files in 300
# assessments. Run under xvfb-run -a.
if(TARGET vondi_widgets_files)
  quillory_bench(files_side_panels_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_side_panels_bench.cpp
    DEPS vondi_widgets_files quillory_testing)
  if(TARGET files_side_panels_bench)
    target_compile_definitions(files_side_panels_bench PRIVATE
                               FILES_SIDE_PANELS_BENCH_FONTS_DIR="${BUNDLE_DATA_DIR}/fonts")
  endif()
endif()
