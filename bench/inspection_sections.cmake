# The section list over a visit of 200 sections and 2,000 entries: the first
# frame, a polled record that changes one entry beside its decode, and a drag
# step. Run under xvfb-run -a.
if(TARGET app_screens_inspections AND TARGET quillory_fake_site_visits)
  quillory_bench(inspection_sections_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/inspection_sections_bench.cpp
    DEPS app_screens_inspections app_services_providers quillory_fake_site_visits quillory_testing
         vondi_platform_api)
  if(TARGET inspection_sections_bench)
    target_compile_definitions(inspection_sections_bench PRIVATE QUILLORY_BUNDLE_FONTS_DIR="${BUNDLE_DATA_DIR}/fonts")
  endif()
endif()
