#pragma once

// How much label text the measurement painters show.

#include <optional>
#include <string_view>

namespace vondi {

// In declaration order: no labels, each mark's main quantity, and also the
// side, edge and opening lengths. Views that offer it start at full.
enum class MeasurementLabelDetail { none, quantity, full };

// "none", "quantity", "full".
std::string_view measurementLabelDetailName(MeasurementLabelDetail detail);
// "MeasurementLabelDetail." followed by the name.
std::string_view measurementLabelDetailText(MeasurementLabelDetail detail);
// The text form or the bare name read back; none for anything else.
std::optional<MeasurementLabelDetail> measurementLabelDetailFromText(std::string_view text);

}  // namespace vondi
