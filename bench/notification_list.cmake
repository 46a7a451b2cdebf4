# The notification list: 200 notifications made into their Markdown (with the
# link search) and into item banners laid out at a fixed width. Run under xvfb-run -a.
if(TARGET app_core_notifications)
  quillory_bench(notification_list_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/notification_list_bench.cpp
    DEPS app_core_notifications app_widgets_markdown vondi_theme engine_state)
endif()
