# A 50,000-row workbook and a 100-page document to their first paint beside
# bare libzip and pugixml reading the same parts in the same run, and the
# grid's scrolling frames, and the main loop's longest stall while the workbook decodes.
if(TARGET vondi_widgets_files_office AND TARGET quillory_testing)
  quillory_pkg_modules(BENCH_OFFICE libzip pugixml)
  quillory_bench(office_viewers_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/office_viewers_bench.cpp
    DEPS vondi_widgets_files_office engine_ui_data_grid quillory_testing quillory_office_samples PkgConfig::BENCH_OFFICE)
endif()
