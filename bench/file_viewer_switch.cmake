# A cached BIM direction shown, and the file viewer dispatch switched to an
# entry of the same id, each to its painted frame.
if(TARGET app_screens_assessments_tender_widgets_file_viewer AND TARGET quillory_testing)
  quillory_bench(file_viewer_switch_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_viewer_switch_bench.cpp
    DEPS app_screens_assessments_tender_widgets_file_viewer quillory_testing quillory_demo_session
         quillory_media_samples)
endif()
