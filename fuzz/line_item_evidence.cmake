# The line-item evidence readers on arbitrary texts (grounding fields and
# lines, records, assumption blocks, rate sources, take-off tiers, tags and
# their colours) and citations and items read from any JSON.
set(line_item_evidence_fuzz_dir ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/line_items)
quillory_fuzz_objects(line_item_evidence_fuzz_sources
  SOURCES ${line_item_evidence_fuzz_dir}/line_item_text_patterns.cpp ${line_item_evidence_fuzz_dir}/line_item_grounding.cpp
          ${line_item_evidence_fuzz_dir}/takeoff_tier.cpp ${line_item_evidence_fuzz_dir}/line_item_explanation_records.cpp
          ${line_item_evidence_fuzz_dir}/line_item_citations.cpp ${line_item_evidence_fuzz_dir}/line_item_tags.cpp
          ${line_item_evidence_fuzz_dir}/line_item_outline.cpp
  DEPS ${fuzz_model_deps})
quillory_fuzz(line_item_evidence_fuzz
  SOURCES line_item_evidence_fuzz.cpp $<TARGET_OBJECTS:line_item_evidence_fuzz_sources>
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
