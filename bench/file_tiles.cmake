# A page of 40 file cards and of 40 file rows, built until painted, beside 40
# plain cards. Run under xvfb-run -a.
if(TARGET vondi_widgets_files)
  quillory_bench(file_tiles_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_tiles_bench.cpp
    DEPS vondi_widgets_files quillory_testing)
  if(TARGET file_tiles_bench)
    target_compile_definitions(file_tiles_bench PRIVATE FILE_TILES_BENCH_FONTS_DIR="${BUNDLE_DATA_DIR}/fonts")
  endif()
endif()
