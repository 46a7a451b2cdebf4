# The drawing tools' replies from arbitrary bytes as the viewer handles them:
# decoded, added by the mark editor, parted as a sweep and put into toasts.
set(drawing_tool_toasts_dir ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets)
quillory_fuzz(drawing_tool_toasts_fuzz
  SOURCES drawing_tool_toasts_fuzz.cpp
          ${drawing_tool_toasts_dir}/drawing_tool_toasts.cpp
          ${drawing_tool_toasts_dir}/swept_regions.cpp
          ${drawing_tool_toasts_dir}/pdf_measurement_editor_controller.cpp
          ${drawing_tool_toasts_dir}/pdf_measurement_editor_controller_properties.cpp
          ${drawing_tool_toasts_dir}/pdf_measurement_editor_controller_picks.cpp
          ${drawing_tool_toasts_dir}/pdf_measurement_editor_controller_reconciliation.cpp
          ${drawing_tool_toasts_dir}/mark_hit_testing.cpp
          ${drawing_tool_toasts_dir}/pdf_measurement_editor_controller_drafts.cpp
          ${drawing_tool_toasts_dir}/pdf_measurement_editor_controller_tool_marks.cpp
          ${drawing_tool_toasts_dir}/pdf_measurement_editor_controller_snapping.cpp
          ${drawing_tool_toasts_dir}/pdf_measurement_editor_controller_manipulation.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/components/widget_handle.cpp
  DEPS app_models app_services_api app_screens_assessments_widgets vondi_models engine_async vondi_measurement
       vondi_widgets_document)
