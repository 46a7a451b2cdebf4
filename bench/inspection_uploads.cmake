# The waiting-uploads sheet over 500 queued captures (300 photos of 12 MP):
# opening it beside the queue's own listing, the photo thumbnails arriving,
# and a discard. Run under xvfb-run -a.
if(TARGET app_screens_inspections AND TARGET quillory_fake_site_visits)
  quillory_bench(inspection_uploads_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/inspection_uploads_bench.cpp
    DEPS app_screens_inspections app_services_providers app_services_inspection quillory_fake_site_visits
         quillory_testing vondi_platform_api)
  if(TARGET inspection_uploads_bench)
    target_compile_definitions(inspection_uploads_bench PRIVATE QUILLORY_BUNDLE_FONTS_DIR="${BUNDLE_DATA_DIR}/fonts")
  endif()
endif()
