# The audio encoder plug-in's AAC encoding speed.
if(TARGET sonvelle_codec)
  quillory_bench(sonvelle_encoder_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sonvelle_encoder_bench.cpp
    DEPS sonvelle_codec quillory_base)
endif()
