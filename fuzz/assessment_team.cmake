# Arbitrary member-role JSON through the team section's offered users and
# avatar letters, and arbitrary site-visit lists and chosen ids through the
# property the chosen visits pick, on the records' instrumented objects.
quillory_fuzz(assessment_team_fuzz
  SOURCES assessment_team_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/components/assessment_team_rules.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/components/inspection_attach_rules.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} engine_async)
