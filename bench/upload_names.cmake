# Files in: filtering names against the accepted upload types, and expanding
# a dropped folder tree.
if(TARGET vondi_storage)
  quillory_bench(upload_filter_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/upload_filter_bench.cpp
    DEPS vondi_storage)
endif()
if(TARGET vondi_widgets)
  quillory_bench(dropped_tree_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dropped_tree_bench.cpp
    DEPS vondi_widgets)
endif()
if(TARGET vondi_uploads AND TARGET quillory_testing)
  quillory_bench(upload_proxy_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/upload_proxy_bench.cpp
    DEPS vondi_uploads quillory_testing PkgConfig::SOUP)
endif()
