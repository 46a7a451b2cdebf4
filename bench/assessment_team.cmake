# The creation dialog's "Share with Team" over a company of 2,000 members. Run under xvfb-run -a.
if(TARGET app_widgets_shared_components)
  quillory_bench(assessment_team_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/assessment_team_bench.cpp
    DEPS app_widgets_shared_components)
endif()
