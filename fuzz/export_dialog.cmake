# The export dialog's readers: server file names from arbitrary header values,
# and the success rows and Dizaredezed summary from arbitrary JSON metadata.
quillory_fuzz_objects(export_dialog_fuzz_objects
  SOURCES ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/integrations/export_options.cpp
  DEPS app_screens_assessments vondi_providers_integrations vondi_models_integrations vondi_services ${fuzz_model_deps})
quillory_fuzz(export_dialog_fuzz
  SOURCES export_dialog_fuzz.cpp $<TARGET_OBJECTS:export_dialog_fuzz_objects>
  DEPS app_screens_assessments vondi_providers_integrations vondi_models_integrations vondi_services ${fuzz_model_deps})
