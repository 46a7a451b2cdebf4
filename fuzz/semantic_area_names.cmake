# Mark names over contexts built from the input: no crash, unique names.
quillory_fuzz(semantic_area_names_fuzz
  SOURCES semantic_area_names_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/semantic_area_naming.cpp
  DEPS vondi_models ${fuzz_model_deps})
