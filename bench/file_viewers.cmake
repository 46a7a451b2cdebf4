# The image viewer opening a 24-megapixel JPEG from the storage fake, its zoom
# and pan frames, and the audio player reaching playback of a 10 MB file, each
# beside bare libsoup + gdk-pixbuf or bare libmpv doing the same in the same run.
if(TARGET app_screens_assessments_tender_widgets_viewers AND TARGET quillory_testing)
  quillory_bench(file_viewers_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_viewers_bench.cpp
    DEPS app_screens_assessments_tender_widgets_viewers quillory_testing quillory_media_samples mpv ${CMAKE_DL_LIBS})
endif()
