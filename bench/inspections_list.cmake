# The site-visit list over 5,000 summaries: a keystroke in the search beside
# decoding the reply, and the first frame. Run under xvfb-run -a.
if(TARGET app_screens_inspections AND TARGET quillory_fake_site_visits)
  quillory_bench(inspections_list_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/inspections_list_bench.cpp
    DEPS app_screens_inspections app_services_providers quillory_fake_site_visits quillory_testing
         vondi_platform_api)
  if(TARGET inspections_list_bench)
    target_compile_definitions(inspections_list_bench PRIVATE QUILLORY_BUNDLE_FONTS_DIR="${BUNDLE_DATA_DIR}/fonts")
  endif()
endif()
