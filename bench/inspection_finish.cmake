# The finish step of a site visit over "sv-finish" (600 live entries, 300 of them
# unfiled photos, 12 sections, 40 open suggestions): its first frame, and one
# refile applied to its frame. Run under xvfb-run -a.
if(TARGET app_screens_inspections AND TARGET quillory_fake_site_visits)
  quillory_bench(inspection_finish_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/inspection_finish_bench.cpp
    DEPS app_screens_inspections app_services_providers quillory_fake_site_visits quillory_testing
         vondi_platform_api)
  if(TARGET inspection_finish_bench)
    target_compile_definitions(inspection_finish_bench PRIVATE QUILLORY_BUNDLE_FONTS_DIR="${BUNDLE_DATA_DIR}/fonts")
  endif()
endif()
