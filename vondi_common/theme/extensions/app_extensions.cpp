#include "vondi_common/theme/extensions/app_extensions.h"

#include <typeinfo>

namespace vondi {

namespace {

CornerRadius lerpRadius(const CornerRadius& a, const CornerRadius& b, double t) {
    const auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return {mix(a.topLeft, b.topLeft), mix(a.topRight, b.topRight), mix(a.bottomRight, b.bottomRight),
            mix(a.bottomLeft, b.bottomLeft)};
}

// The other extension when its dynamic type is exactly T.
template <typename T>
const T* exactly(const ThemeExtension* other) {
    return other && typeid(*other) == typeid(T) ? static_cast<const T*>(other) : nullptr;
}

}  // namespace

std::shared_ptr<const AppShapes> AppShapes::defaults() {
    auto shapes = std::make_shared<AppShapes>();
    shapes->xs = AppShape::xsBorder;
    shapes->sm = AppShape::smBorder;
    shapes->md = AppShape::mdBorder;
    shapes->lg = AppShape::lgBorder;
    shapes->xl = AppShape::xlBorder;
    shapes->pill = AppShape::pillBorder;
    return shapes;
}

ThemeExtensionPtr AppShapes::lerp(const ThemeExtension* other, double t) const {
    const auto* b = exactly<AppShapes>(other);
    if (!b) return self();
    auto out = std::make_shared<AppShapes>();
    out->xs = lerpRadius(xs, b->xs, t);
    out->sm = lerpRadius(sm, b->sm, t);
    out->md = lerpRadius(md, b->md, t);
    out->lg = lerpRadius(lg, b->lg, t);
    out->xl = lerpRadius(xl, b->xl, t);
    out->pill = lerpRadius(pill, b->pill, t);
    return out;
}

bool AppShapes::equals(const ThemeExtension& other) const {
    const auto* b = exactly<AppShapes>(&other);
    return b && xs == b->xs && sm == b->sm && md == b->md && lg == b->lg && xl == b->xl && pill == b->pill;
}

ThemeExtensionPtr AppElevations::lerp(const ThemeExtension* other, double t) const {
    const auto* b = dynamic_cast<const AppElevations*>(other);
    if (!b) return self();
    std::array<double, 6> mixed{};
    for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = levels[i] + (b->levels[i] - levels[i]) * t;
    return std::make_shared<AppElevations>(mixed);
}

bool AppElevations::equals(const ThemeExtension& other) const {
    const auto* b = dynamic_cast<const AppElevations*>(&other);
    return b && levels == b->levels;
}

std::shared_ptr<const AppElevationsDefaults> AppElevationsDefaults::instance() {
    static const auto defaults = std::make_shared<const AppElevationsDefaults>();
    return defaults;
}

std::shared_ptr<const AppAgentUiColorsExtension> AppAgentUiColorsExtension::fromColorScheme(const ColorScheme& scheme) {
    return std::make_shared<AppAgentUiColorsExtension>(AppAgentUiColors::fromColorScheme(scheme));
}

ThemeExtensionPtr AppAgentUiColorsExtension::lerp(const ThemeExtension* other, double t) const {
    const auto* b = exactly<AppAgentUiColorsExtension>(other);
    if (!b) return self();
    return std::make_shared<AppAgentUiColorsExtension>(colors.lerp(b->colors, t));
}

bool AppAgentUiColorsExtension::equals(const ThemeExtension& other) const {
    const auto* b = exactly<AppAgentUiColorsExtension>(&other);
    return b && colors == b->colors;
}

std::shared_ptr<const AppSemanticColorsExtension> AppSemanticColorsExtension::forBrightness(Brightness brightness) {
    return std::make_shared<AppSemanticColorsExtension>(AppSemanticColors::forBrightness(brightness));
}

ThemeExtensionPtr AppSemanticColorsExtension::lerp(const ThemeExtension* other, double t) const {
    const auto* b = exactly<AppSemanticColorsExtension>(other);
    if (!b) return self();
    return std::make_shared<AppSemanticColorsExtension>(colors.lerp(b->colors, t));
}

bool AppSemanticColorsExtension::equals(const ThemeExtension& other) const {
    const auto* b = exactly<AppSemanticColorsExtension>(&other);
    return b && colors == b->colors;
}

}  // namespace vondi
