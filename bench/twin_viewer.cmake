# The 3D model page's selection decoded against parsing its text, and the
# highlight's measurement test against the bare set lookups.
if(TARGET app_widgets_twin_viewer AND TARGET app_services_providers)
  quillory_bench(twin_viewer_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/twin_viewer_bench.cpp
    DEPS app_widgets_twin_viewer app_services_providers)
endif()
