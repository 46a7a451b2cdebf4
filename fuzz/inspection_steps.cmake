# The suggestions step's rules on arbitrary suggestion replies (keys, what the
# visit has, what is offered, ticked and chosen, the fields of a new section).
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_INSPECTION_STEPS_ICU icu-i18n icu-uc)
set(fuzz_inspection_steps_deps vondi_models vondi_utils vondi_logging vondi_json engine_async
    PkgConfig::FUZZ_INSPECTION_STEPS_ICU)
quillory_fuzz_objects(inspection_steps_fuzz_objects
  SOURCES ${CMAKE_SOURCE_DIR}/app/screens/inspections/steps/step_rules.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/inspections/inspection_screen_state.cpp
  DEPS ${fuzz_inspection_steps_deps})
quillory_fuzz(suggestion_rules_fuzz
  SOURCES suggestion_rules_fuzz.cpp $<TARGET_OBJECTS:inspection_steps_fuzz_objects>
  DEPS ${fuzz_inspection_steps_deps})
