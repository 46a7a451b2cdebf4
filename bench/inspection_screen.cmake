# The site-visit screen over a visit of 40 sections and 600 entries: the first
# frame, and a session change that only sets busy or offers an undo. Run under xvfb-run -a.
if(TARGET app_screens_inspections AND TARGET quillory_fake_site_visits)
  quillory_bench(inspection_screen_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/inspection_screen_bench.cpp
    DEPS app_screens_inspections app_services_providers quillory_fake_site_visits quillory_testing
         vondi_platform_api)
  if(TARGET inspection_screen_bench)
    target_compile_definitions(inspection_screen_bench PRIVATE QUILLORY_BUNDLE_FONTS_DIR="${BUNDLE_DATA_DIR}/fonts")
  endif()
endif()
