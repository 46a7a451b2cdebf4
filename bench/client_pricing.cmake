# The price list picker over 2,000 lists: one keystroke against the decode of the reply. Run under xvfb-run -a.
if(TARGET app_widgets_shared_components)
  quillory_bench(client_pricing_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_pricing_bench.cpp
    DEPS app_widgets_shared_components)
endif()
