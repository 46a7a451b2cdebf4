#pragma once

// The plain parts of the editable grid: cell values, columns, rows, zones
// and the paint context a cell renderer receives. No gtkmm here, so
// renderers and the code that fills rows stay light.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

typedef struct _cairo cairo_t;

namespace engine::ui {

// A cell holds nothing, a number or a text.
using DataGridValue = std::variant<std::monostate, double, std::string>;

// The value as plain text: numbers in their shortest form ("2.1235", "5"), nothing as "".
std::string dataGridValueText(const DataGridValue& value);
// Formats value with a pattern such as "#,##0.####": "," groups thousands,
// the count of "0" and "#" after "." give the least and most decimals.
// Non-finite values give "NaN", "∞" and "-∞".
std::string formatDataGridNumber(std::string_view pattern, double value);
// The most decimals the pattern allows.
int dataGridPatternDecimals(std::string_view pattern);
// value rounded to decimals through its fixed text form; non-finite values unchanged.
double roundDataGridNumber(double value, int decimals);
// text without leading and trailing blanks.
std::string trimDataGridText(std::string_view text);
// Sets an 0xAARRGGBB colour as cr's source.
void setDataGridSource(cairo_t* cr, std::uint32_t argb);
// A decimal number read from the whole of text ("1250", "-3.5", " 2 "); none otherwise.
std::optional<double> parseDataGridNumber(std::string_view text);

struct DataGridRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

struct DataGridMenuEntry {
    std::string name;   // widget name of the entry
    std::string label;  // plain text
    std::function<void()> action;
};

// A part of a painted cell the pointer can reach.
struct DataGridZone {
    std::string name;
    DataGridRect rect;  // in the cell's own paint coordinates (the grid body)
    std::string tooltip;
    std::string accessibleLabel;
    // Runs after the click that chose it, once the event is over.
    std::function<void()> action;
    // A menu anchored to the zone, shown on a click.
    std::vector<DataGridMenuEntry> menu;
    // Asks for animation ticks while the zone is painted and its grid shown.
    bool animated = false;
    // A press and drag here starts a drag of the row's id.
    bool dragHandle = false;
};

enum class DataGridColumnKind { text, number };

struct DataGridRow {
    using CellsMap = std::unordered_map<std::string, DataGridValue>;
    std::string id;
    std::any data;
    CellsMap cells;

    const DataGridValue& cell(const std::string& field) const;
};
using DataGridRowPtr = std::shared_ptr<DataGridRow>;

struct DataGridColumn;

// Handed to a renderer for one cell. Texts go through text() so they are
// laid out plainly (never as markup), bounded in length, and recorded.
struct DataGridCellPaint {
    cairo_t* cr = nullptr;
    DataGridRect rect;
    const DataGridRow* row = nullptr;
    const DataGridColumn* column = nullptr;
    int rowIndex = 0;
    const DataGridValue* value = nullptr;
    std::uint32_t textColor = 0xFF000000u;
    double fontSize = 13;
    // Monotonic time of the frame in seconds, for animated zones.
    double time = 0;
    std::vector<DataGridZone>* zones = nullptr;
    std::string* paintedText = nullptr;

    enum class Align { start, center, end };
    // Draws text on one line inside [x, x + width), vertically centred in
    // the cell, cut with an ellipsis; returns the width used.
    double text(std::string_view text, double x, double width, Align align = Align::start,
                std::optional<std::uint32_t> color = std::nullopt, int weight = 400,
                std::optional<double> size = std::nullopt);
    // The width text would take.
    double measure(std::string_view text, int weight = 400, std::optional<double> size = std::nullopt) const;
    void addZone(DataGridZone zone) const {
        if (zones) zones->push_back(std::move(zone));
    }
    const std::string& valueText() const;
};

using DataGridRenderer = std::function<void(DataGridCellPaint&)>;
// Gives a message that refuses the value, or none to accept it.
using DataGridValidator = std::function<std::optional<std::string>(const DataGridRow&, const DataGridValue&)>;

struct DataGridColumn {
    std::string title;
    std::string field;
    DataGridColumnKind kind = DataGridColumnKind::text;
    std::string pattern = "#,##0";
    double width = 120;
    double minWidth = 80;
    bool readOnly = false;
    DataGridRenderer renderer;  // none: the value's text (numbers formatted, aligned to the end)
    DataGridValidator validator;
};

struct DataGridCellPosition {
    int row = 0;
    int column = 0;
    friend bool operator==(const DataGridCellPosition&, const DataGridCellPosition&) = default;
};

struct DataGridCellChange {
    DataGridRowPtr row;
    int rowIndex = 0;
    std::string field;
    DataGridValue oldValue;
    DataGridValue newValue;
};

enum class DataGridDropPosition { above, inside, below };

}  // namespace engine::ui
