# The drawing tools' replies from arbitrary bytes through the mark editor's
# adders and snapping, then undo, redo and a move.
set(traced_regions_editor_dir ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets)
quillory_fuzz(traced_regions_fuzz
  SOURCES traced_regions_fuzz.cpp
          ${traced_regions_editor_dir}/pdf_measurement_editor_controller.cpp
          ${traced_regions_editor_dir}/pdf_measurement_editor_controller_properties.cpp
          ${traced_regions_editor_dir}/pdf_measurement_editor_controller_picks.cpp
          ${traced_regions_editor_dir}/pdf_measurement_editor_controller_reconciliation.cpp
          ${traced_regions_editor_dir}/mark_hit_testing.cpp
          ${traced_regions_editor_dir}/pdf_measurement_editor_controller_drafts.cpp
          ${traced_regions_editor_dir}/pdf_measurement_editor_controller_tool_marks.cpp
          ${traced_regions_editor_dir}/pdf_measurement_editor_controller_snapping.cpp
          ${traced_regions_editor_dir}/pdf_measurement_editor_controller_manipulation.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/components/widget_handle.cpp
  DEPS app_models app_services_api app_screens_assessments_widgets vondi_models engine_async vondi_measurement)
