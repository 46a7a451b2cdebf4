# The file browser: the listing derived after a keystroke over a 10,000-entry
# library beside one sort of its names, and an archive of 200 stored objects
# of 1 MB beside plain GETs and a raw archive of the same bytes.
if(TARGET vondi_widgets_files)
  quillory_bench(files_view_state_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_view_state_bench.cpp
    DEPS vondi_widgets_files)
endif()
if(TARGET vondi_uploads AND TARGET quillory_testing)
  find_package(PkgConfig REQUIRED)
  quillory_pkg_modules(FILES_DOWNLOAD_BENCH_ZIP libzip)
  quillory_bench(files_download_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_download_bench.cpp
    DEPS vondi_uploads quillory_testing PkgConfig::FILES_DOWNLOAD_BENCH_ZIP)
endif()
# The whole browser over a 10,000-entry library in gallery mode: a search
# result shown beside the derivation alone, a checkbox toggled, the toolbar
# across its thresholds and the first frame. Run under xvfb-run -a.
if(TARGET vondi_widgets_files AND TARGET quillory_testing)
  quillory_bench(files_view_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_view_bench.cpp
    DEPS vondi_widgets_files quillory_testing)
  if(TARGET files_view_bench)
    target_compile_definitions(files_view_bench PRIVATE FILES_VIEW_BENCH_FONTS_DIR="${BUNDLE_DATA_DIR}/fonts")
  endif()
endif()
