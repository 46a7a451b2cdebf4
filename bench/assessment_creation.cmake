# The assessment dialog from the press to its first frame, and a type change. Run under xvfb-run -a.
if(TARGET app_widgets_shared_components)
  quillory_bench(assessment_creation_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/assessment_creation_bench.cpp
    DEPS app_widgets_shared_components)
endif()
