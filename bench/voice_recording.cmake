# The recorder's record area frame and its live transcript. Run under xvfb-run -a.
if(TARGET app_screens_voice_recording)
  quillory_bench(voice_recording_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/voice_recording_bench.cpp
    DEPS app_screens_voice_recording vondi_theme)
endif()
