#pragma once

// The four token extensions every theme carries.

#include "vondi_common/theme/extensions/theme_extension.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <array>

namespace vondi {

class AppShapes : public ThemeExtension {
public:
    CornerRadius xs, sm, md, lg, xl, pill;

    static std::shared_ptr<const AppShapes> defaults();

    std::type_index type() const override { return typeid(AppShapes); }
    ThemeExtensionPtr lerp(const ThemeExtension* other, double t) const override;
    bool equals(const ThemeExtension& other) const override;
};

class AppElevations : public ThemeExtension {
public:
    AppElevations() = default;
    explicit AppElevations(std::array<double, 6> levels) : levels(levels) {}
    std::array<double, 6> levels{};  // level0 … level5

    double level0() const { return levels[0]; }
    double level1() const { return levels[1]; }
    double level2() const { return levels[2]; }
    double level3() const { return levels[3]; }
    double level4() const { return levels[4]; }
    double level5() const { return levels[5]; }

    std::type_index type() const override { return typeid(AppElevations); }
    ThemeExtensionPtr lerp(const ThemeExtension* other, double t) const override;
    bool equals(const ThemeExtension& other) const override;
};

// The constant every theme attaches: 0, 1, 3, 6, 8, 12.
class AppElevationsDefaults : public AppElevations {
public:
    AppElevationsDefaults() : AppElevations({0, 1, 3, 6, 8, 12}) {}
    static std::shared_ptr<const AppElevationsDefaults> instance();
};

class AppAgentUiColorsExtension : public ThemeExtension {
public:
    explicit AppAgentUiColorsExtension(AppAgentUiColors colors) : colors(colors) {}
    AppAgentUiColors colors;

    static std::shared_ptr<const AppAgentUiColorsExtension> fromColorScheme(const ColorScheme& scheme);

    std::type_index type() const override { return typeid(AppAgentUiColorsExtension); }
    ThemeExtensionPtr lerp(const ThemeExtension* other, double t) const override;
    bool equals(const ThemeExtension& other) const override;
};

class AppSemanticColorsExtension : public ThemeExtension {
public:
    explicit AppSemanticColorsExtension(AppSemanticColors colors) : colors(colors) {}
    AppSemanticColors colors;

    static std::shared_ptr<const AppSemanticColorsExtension> forBrightness(Brightness brightness);

    std::type_index type() const override { return typeid(AppSemanticColorsExtension); }
    ThemeExtensionPtr lerp(const ThemeExtension* other, double t) const override;
    bool equals(const ThemeExtension& other) const override;
};

}  // namespace vondi
