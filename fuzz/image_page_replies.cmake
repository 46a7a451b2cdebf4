# The image page's saved-scale and page-record replies on arbitrary bodies and statuses.
quillory_fuzz(image_page_replies_fuzz
  SOURCES image_page_replies_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/image_measurement_content_replies.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
