# The guided running card's phase and status texts on any tool name, context
# and agent status, and the lifecycle stage on any list of file statuses.
set(guided_pane_fuzz_dir ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender)
quillory_fuzz_objects(guided_pane_fuzz_sources
  SOURCES ${guided_pane_fuzz_dir}/widgets/guided_run_activity.cpp ${guided_pane_fuzz_dir}/assessment_lifecycle_stage.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/services/chat/tool_labels.cpp
  DEPS vondi_models vondi_models_chat engine_state)
quillory_fuzz(guided_pane_fuzz
  SOURCES guided_pane_fuzz.cpp $<TARGET_OBJECTS:guided_pane_fuzz_sources>
  DEPS vondi_models vondi_models_chat engine_state)
