# The section view over one room of 300 observations: the first frame, a polled
# record that changes one observation, and a voice-capture notification. Run under xvfb-run -a.
if(TARGET app_screens_inspections AND TARGET quillory_fake_site_visits)
  quillory_bench(section_view_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/section_view_bench.cpp
    DEPS app_screens_inspections app_services_providers quillory_fake_site_visits quillory_testing
         vondi_platform_api)
  if(TARGET section_view_bench)
    target_compile_definitions(section_view_bench PRIVATE QUILLORY_BUNDLE_FONTS_DIR="${BUNDLE_DATA_DIR}/fonts")
  endif()
endif()
