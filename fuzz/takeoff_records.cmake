# The take-off schedule, drawing tool reply and traced outline readers on
# arbitrary JSON. The product's records are compiled for the target; the
# shared records come from models.cmake.
file(GLOB fuzz_app_model_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/models/*.cpp)
quillory_fuzz_objects(takeoff_records_fuzz_models SOURCES ${fuzz_app_model_sources} DEPS ${fuzz_model_deps})
quillory_fuzz(takeoff_records_fuzz
  SOURCES takeoff_records_fuzz.cpp $<TARGET_OBJECTS:takeoff_records_fuzz_models> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
# Typed roof pitches through their parser.
quillory_fuzz(pitch_text_fuzz
  SOURCES pitch_text_fuzz.cpp $<TARGET_OBJECTS:takeoff_records_fuzz_models> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
