# The audio encoder plug-in: main-thread cost of an "append" call.
if(TARGET sonvelle_plugin_objects)
  quillory_bench(sonvelle_plugin_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sonvelle_plugin_bench.cpp
    DEPS sonvelle_plugin_objects quillory_base)
endif()
