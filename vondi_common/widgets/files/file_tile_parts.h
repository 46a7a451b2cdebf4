#pragma once

// What the file, folder and image tiles share: the row that picks its wide or
// narrow layout from its own width, the checkbox, plain one- and two-line
// texts, the owner and type chips, the "UID: <id>" line that copies the id,
// glyph buttons and the glyph on a surface that fills a preview.

#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>
#include <gtkmm/container.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
}

namespace vondi {

struct AppThemeData;
struct TextStyle;
struct TileText;
class TileCheck;
class TileTextField;

// Rows narrower than this use the narrow layout.
inline constexpr int kTileNarrowBelow = 660;

// Holds a row and shows its wide-only or its narrow-only widgets by the width
// it is given; an unbounded or unallocated row is wide.
class TileWidthSwitch : public Gtk::Box {
public:
    TileWidthSwitch();
    void addWideOnly(Gtk::Widget& widget);
    void addNarrowOnly(Gtk::Widget& widget);
    // A drawn field whose wide-only or narrow-only texts follow the row.
    void addSwitched(TileTextField& field);
    bool narrow() const { return narrow_; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void apply(bool narrow);
    std::vector<Gtk::Widget*> wideOnly_;
    std::vector<Gtk::Widget*> narrowOnly_;
    std::vector<TileTextField*> switched_;
    bool narrow_ = false;
};

// A preview with widgets laid over it (a badge, the checkbox), each placed by
// its own alignment and margins. Unlike an overlay it makes no window for
// each of them: a page of cards would realize, map and paint them apart.
class TileStack : public Gtk::Container {
public:
    TileStack();
    ~TileStack() override;
    // The base, sized to the whole stack; its request is the stack's.
    void setBase(Gtk::Widget& base);
    // Drawn above the base and the ones laid over before it.
    void addOver(Gtk::Widget& widget);

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    void on_add(Gtk::Widget* widget) override;
    void on_remove(Gtk::Widget* widget) override;
    GType child_type_vfunc() const override;

private:
    std::vector<Gtk::Widget*> children_;
};

// The theme the tile reads while it is built (the new-widget theme).
const AppThemeData& tileTheme();

// A compact painted checkbox named "tile_checkbox"; a toggle reports the new
// value, an undetermined one as false.
TileCheck* tileCheckbox(bool selected, std::function<void(bool)> onSelectedChanged);
// The card's checkbox 4 px from the top left, painted on a rounded backdrop of the surface at 86 %.
TileCheck* tileCardCheckbox(bool selected, std::function<void(bool)> onSelectedChanged);
// Plain text (never markup) in style and colour, cut with an ellipsis on lines lines.
Gtk::Label* tileText(const std::string& text, const TextStyle& style, Argb color, int lines, const char* name);
// A secondary text: small body at 55 % of the on-surface colour, one line.
Gtk::Label* tileSecondaryText(const std::string& text, const char* name);
// The owner chip, violet or blue for a task; null for an empty label.
Gtk::Widget* tileOwnerChip(const std::string& label, bool ownerIsTask);
// The same texts drawn in a field: a secondary text, and the owner chip (named "tile_owner_chip").
TileText tileSecondaryPart(const std::string& text, const char* name);
TileText tileOwnerChipPart(const std::string& label, bool ownerIsTask);
// An 18 high chip of a type label in its colour on its tint.
Gtk::Widget* tileTypeChip(const std::string& label, Argb color, const char* name);
// Shows another label and colour on a chip tileTypeChip made; false for another widget.
bool tileShowTypeChip(Gtk::Widget& chip, const std::string& label, Argb color);
// "UID: <id>" in monospace; a click writes the id alone to the clipboard and
// then calls onMessage with "UID copied".
Gtk::Widget* tileUidLine(const std::string& id, std::function<void(std::string)> onMessage);
// The text a button of tileUidLine paints; none for another widget.
std::optional<std::string> tileButtonText(const Gtk::Widget& button);
// A flat button holding one glyph; tooltip may be empty.
Gtk::Button* tileGlyphButton(char32_t glyph, int size, Argb color, const std::string& tooltip, const char* name,
                             std::function<void()> onClick);
// The glyph button takes a slot of width in its row itself, drawn centred in
// it: no box around it.
void tileGlyphButtonSlot(Gtk::Button& button, int width);
// A glyph centred on a fill (the previews' placeholders and error views).
Gtk::Widget* tileGlyphSurface(char32_t glyph, int size, Argb glyphColor, Argb fill, const char* name);
// A fixed-width slot (an action's place, kept when empty).
Gtk::Box* tileSlot(int width, const char* name);

// Glyphs the tiles share.
inline constexpr char32_t kTileFolderGlyph = 0xE0D7;    // folder
inline constexpr char32_t kTileImageGlyph = 0xE0F6;     // image
inline constexpr char32_t kTileDeleteGlyph = 0xE18E;    // trash-2
inline constexpr char32_t kTileDownloadGlyph = 0xE0B2;  // download
inline constexpr char32_t kTileErrorGlyph = 0xE077;     // circle-alert

}  // namespace vondi
