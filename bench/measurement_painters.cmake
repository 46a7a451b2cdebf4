# The measurement painters: label texts of a generated page, crowded label
# placement and label text layout. The generated page lives in
# measurement_page_support for every painter benchmark.
if(QUILLORY_BENCH AND TARGET vondi_measurement)
  add_library(measurement_bench_support STATIC ${CMAKE_CURRENT_LIST_DIR}/measurement_page_support.cpp)
  target_include_directories(measurement_bench_support PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(measurement_bench_support PUBLIC quillory_base vondi_measurement)
  quillory_bench(measurement_labels_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/measurement_labels_bench.cpp
    DEPS measurement_bench_support)
endif()
if(QUILLORY_BENCH AND TARGET vondi_measurement)
  quillory_bench(overlay_painter_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_painter_bench.cpp
    DEPS measurement_bench_support)
endif()
