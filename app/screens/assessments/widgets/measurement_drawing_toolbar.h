#pragma once

// The tool bar of the image measurement view: shape tools, colour, select and
// move, zoom, undo, redo, clear, the label-detail switch, the links and agent
// actions and the drawing-scale badge. A compact form whose items wrap onto
// further rows, and a mobile form: one horizontally scrolling strip of icons.
// It holds no state: it shows its inputs and calls the actions given.
//
// Also the measurement colour palette, with its menu items and the
// stand-alone colour button that the drawing viewer's measure bar uses.

#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/widgets/measurement/measurement_label_detail.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Label;
}

namespace vondi {
struct AppThemeData;
}

namespace quillory {

struct MeasurementPaletteColor {
    std::string_view name;
    std::uint32_t argb;
};

inline constexpr std::array<MeasurementPaletteColor, 8> kMeasurementPalette{{{"Red", 0xFFF44336u},
                                                                              {"Blue", 0xFF2196F3u},
                                                                              {"Green", 0xFF4CAF50u},
                                                                              {"Orange", 0xFFFF9800u},
                                                                              {"Purple", 0xFF9C27B0u},
                                                                              {"Yellow", 0xFFFFEB3Bu},
                                                                              {"Pink", 0xFFE91E63u},
                                                                              {"Teal", 0xFF009688u}}};

// The palette name of a colour equal in 32-bit ARGB to a palette colour, else "Color".
std::string measurementColorName(std::uint32_t color);

// Pieces of the measurement menus, shared with the layer menu: an icon of
// the icon font, a plain-text label (never markup) and the primary-coloured
// check mark of a menu's current entry, named "menu_check"; all managed.
Gtk::Widget* measurementToolIcon(std::string_view name, int size = 18);
Gtk::Label* measurementPlainLabel(std::string_view text);
Gtk::Widget* measurementMenuCheck(const vondi::AppThemeData& theme);

// A small filled circle or square of a colour with an outline.
class ColorDot : public Gtk::DrawingArea {
public:
    ColorDot(std::uint32_t color, int size, bool round = true, std::uint32_t border = 0, double borderWidth = 0);
    std::uint32_t color() const { return color_; }
    std::uint32_t border() const { return border_; }
    double borderWidth() const { return borderWidth_; }

private:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    std::uint32_t color_;
    std::uint32_t border_;
    double borderWidth_;
    bool round_;
};

struct MeasurementColorMenuItem {
    std::uint32_t value = 0;
    // Equal in 32-bit ARGB to the current colour.
    bool marked = false;
    // The item's row, managed: the circle and the name, and a check mark when marked.
    Gtk::Widget* child = nullptr;
};

std::vector<MeasurementColorMenuItem> buildMeasurementColorMenuItems(const vondi::AppThemeData& theme,
                                                                      std::uint32_t current);

// An anchored menu of rows; each row calls its action after the menu closes,
// unless the menu is gone by then.
class MeasurementMenu {
public:
    struct Row {
        std::string name;
        Gtk::Widget* child = nullptr;  // managed; none for a divider
        std::function<void()> choose;
    };
    void open(Gtk::Widget& anchor, const std::string& name, std::vector<Row> rows);
    void close() { popover_.cancel(); }

private:
    engine::Subscription popover_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The compact colour button: the swatch, "Color" and the palette menu.
class MeasurementColorMenuButton : public engine::ui::View<Gtk::Button> {
public:
    MeasurementColorMenuButton(engine::Ref ref, std::uint32_t color, std::function<void(std::uint32_t)> onSelected,
                               bool iconOnly = false);
    void setColor(std::uint32_t color);
    std::uint32_t color() const { return color_; }

private:
    void rebuild();
    void openMenu();
    std::uint32_t color_;
    std::function<void(std::uint32_t)> onSelected_;
    bool iconOnly_;
    MeasurementMenu menu_;
};

struct MeasurementDrawingToolbarInputs {
    using Action = std::function<void()>;
    std::string currentTool = "select";
    Action onDraw, onErase, onLine, onRectangle, onPolygon;
    Action onMove, onSelect;
    Action onUndo, onRedo, onClear;
    Action onZoomIn, onZoomOut, onResetZoom;
    std::optional<double> scaleDenominator;
    std::optional<std::string> paperFormat;
    // Optional actions: an empty one leaves its control out.
    Action onEditScale;
    Action onShowLinks;
    Action onMeasureWithAI;
    bool isMobile = false;
    std::uint32_t selectedColor = 0xFFF44336u;
    std::function<void(std::uint32_t)> onColorChanged;
    vondi::MeasurementLabelDetail labelDetail = vondi::MeasurementLabelDetail::full;
    std::function<void(vondi::MeasurementLabelDetail)> onLabelDetailChanged;
};

class MeasurementDrawingToolbar : public engine::ui::View<Gtk::Box> {
public:
    MeasurementDrawingToolbar(engine::Ref ref, MeasurementDrawingToolbarInputs inputs);
    void update(MeasurementDrawingToolbarInputs inputs);
    const MeasurementDrawingToolbarInputs& inputs() const { return inputs_; }

    // The shape and zoom menus' choices; any other value does nothing.
    void onShapeSelected(std::string_view value);
    void onZoomSelected(std::string_view value);
    bool isShapeTool() const;

    // A button's icon, and its label in the compact form, kept to be changed in place.
    struct ToolButton {
        Gtk::Button* button = nullptr;
        Gtk::Box* row = nullptr;
        Gtk::Widget* icon = nullptr;
        Gtk::Label* label = nullptr;
        std::string_view iconName;
    };

private:
    void build();
    // Shows the inputs on the controls built; a change of form or of the
    // optional controls builds them again instead.
    void refresh();
    std::string layoutKey() const;
    Gtk::Widget* shapeButton();
    Gtk::Widget* zoomButton();
    void openShapeMenu(Gtk::Widget& anchor);
    void openZoomMenu(Gtk::Widget& anchor);

    MeasurementDrawingToolbarInputs inputs_;
    std::string builtKey_;
    Gtk::Widget* content_ = nullptr;
    ToolButton shape_, labels_;
    Gtk::Button* select_ = nullptr;
    Gtk::Button* move_ = nullptr;
    MeasurementColorMenuButton* colour_ = nullptr;
    Gtk::Button* badge_ = nullptr;
    Gtk::Box* badgeRow_ = nullptr;
    Gtk::Label* badgeText_ = nullptr;
    MeasurementMenu menu_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The text of the scale badge: "1:100", "1:100 A1".
std::string measurementScaleBadgeText(double denominator, const std::optional<std::string>& paperFormat);

}  // namespace quillory
