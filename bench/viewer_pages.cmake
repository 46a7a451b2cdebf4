# The CAD page's files served over the loopback page server beside reading
# them from disk, and the CAD page reading and drawing a generated 20 MB DXF
# in WebKit (run under Xvfb), dxf-parser's parse and our drawing apart.
if(TARGET app_widgets_viewer_host)
  quillory_pkg_modules(WEBKIT webkit2gtk-4.1)
  quillory_bench(viewer_pages_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewer_pages_bench.cpp
    DEPS app_widgets_viewer_host PkgConfig::WEBKIT PkgConfig::GTK PkgConfig::SOUP)
  if(TARGET viewer_pages_bench)
    target_compile_definitions(viewer_pages_bench PRIVATE QUILLORY_BUNDLE_DATA="${BUNDLE_DATA_DIR}")
  endif()
endif()
