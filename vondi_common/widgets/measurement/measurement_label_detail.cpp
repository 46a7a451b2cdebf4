#include "vondi_common/widgets/measurement/measurement_label_detail.h"

#include <array>

namespace vondi {

namespace {

constexpr std::array<std::string_view, 3> kDetailNames = {"none", "quantity", "full"};
constexpr std::array<std::string_view, 3> kDetailTexts = {
    "MeasurementLabelDetail.none", "MeasurementLabelDetail.quantity", "MeasurementLabelDetail.full"};

}  // namespace

std::string_view measurementLabelDetailName(MeasurementLabelDetail detail) {
    return kDetailNames[static_cast<std::size_t>(detail)];
}

std::string_view measurementLabelDetailText(MeasurementLabelDetail detail) {
    return kDetailTexts[static_cast<std::size_t>(detail)];
}

std::optional<MeasurementLabelDetail> measurementLabelDetailFromText(std::string_view text) {
    for (std::size_t i = 0; i < kDetailNames.size(); ++i) {
        if (text == kDetailNames[i] || text == kDetailTexts[i]) return static_cast<MeasurementLabelDetail>(i);
    }
    return std::nullopt;
}

}  // namespace vondi
