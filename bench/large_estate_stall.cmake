# The damage page, the Line Items tab, a drawing page in measure mode and the
# chat transcript opened over the large estate, served on loopback by a process
# of its own, each with its main loop's worst stall and its first frame. Run under
# xvfb-run -a -s "-screen 0 1920x1080x24".
if(TARGET app_screens_assessments_detail AND TARGET app_screens_assessments_tender_page
   AND TARGET app_screens_assessments_tender_widgets AND TARGET vondi_widgets_chat AND TARGET quillory_fake_estate
   AND TARGET quillory_fake_agent )
  quillory_bench(large_estate_stall_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/large_estate_stall_bench.cpp
    DEPS app_screens_assessments_detail app_screens_assessments_tender_page app_screens_assessments_tender_widgets
         vondi_widgets_chat quillory_testing quillory_fake_estate quillory_fake_agent quillory_fake_store
         vondi_config vondi_api vondi_providers vondi_session vondi_models)
  if(TARGET large_estate_stall_bench)
    target_compile_definitions(large_estate_stall_bench PRIVATE QUILLORY_BUNDLE_FONTS_DIR="${BUNDLE_DATA_DIR}/fonts")
  endif()
endif()
