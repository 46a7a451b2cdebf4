# The chat intent of assessment links over arbitrary query maps, and the run
# error message over arbitrary text (checked against the regular expressions
# it stands for on short texts).
quillory_fuzz(assessment_chat_intent_fuzz
  SOURCES assessment_chat_intent_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/screens/assessments/assessment_chat_intent.cpp
  DEPS vondi_utils)
quillory_fuzz(run_error_message_fuzz
  SOURCES run_error_message_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/run_assessment_wording.cpp
  DEPS vondi_models_chat)
