/*
 * Turns a list of note texts into tiles that can each fold, inside a list that can itself fold.
 * Blank notes are dropped before anything is counted, so indexes, tile names and the hidden count
 * refer only to the notes that remain. Each tile gets its text when buildEntry is asked for it,
 * and a long one puts its prose inside a clip with a toggle below. A toggle flips the tile's
 * state, records it in the shared flags under the widget's name and resets the clip, so a tile
 * must be named before it is given the flags.
 */
#include "app/screens/assessments/widgets/takeoff_detail/notes_tiles.h"

#include "app/screens/assessments/widgets/takeoff_detail/fact_bullets.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_layout.h"
#include "vondi_common/widgets/document/doc_prose.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>

namespace quillory {

constexpr std::size_t kLongNote = 180;
constexpr int kNotesShown = 3;

// Its one child at full height, itself no taller than the clip while one is
// set: the rest is cut off, never scrolled.
class NoteClip : public vondi::DocLayout {
public:
    // No height means the child's full height. The limit acts through arrange, so a change has to
    // queue a resize to show.
    void setClip(std::optional<int> height) {
        clip_ = height;
        queue_resize();
    }
    const std::optional<int>& clip() const { return clip_; }

protected:
    // Places may be null, when only the height is wanted. The child is still placed at its full
    // height h while the returned height is cut, so folding does not wrap the text differently.
    int arrange(int width, std::vector<Place>* places) const override {
        int height = 0;
        for (Gtk::Widget* child : children()) {
            const int h = heightAt(*child, width);
            if (places) places->push_back({0, 0, width, h});
            height = std::max(height, h);
        }
        return clip_ ? std::min(height, *clip_) : height;
    }
    // The child reaches below this widget while folded, so drawing is confined to the widget's own
    // rectangle before the base class paints the child.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
        cr->clip();
        return vondi::DocLayout::on_draw(cr);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        vondi::DocLayout::on_size_allocate(allocation);
        set_clip(allocation);
    }

private:
    std::optional<int> clip_;
};

// The length test reads text_, not the parameter, which has been moved from by then. The theme
// follower is made last because restyle uses the prose, clip and toggle label created above it.
NoteTile::NoteTile(std::string text)
    : vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 4), text_(std::move(text)), long_(isLong(text_)) {
    property_margin() = 0;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    column->property_margin() = 10;
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    prose_ = Gtk::manage(new vondi::DocProse(text_, vondi::appThemeOf(*this).textTheme.bodySmall));
    prose_->set_name("note_tile_text");
    if (long_) {
        clip_ = Gtk::manage(new NoteClip());
        clip_->set_name("note_tile_clip");
        clip_->add(*prose_);
        column->pack_start(*clip_, Gtk::PACK_SHRINK);
        toggle_ = makeFoldTextButton("note_tile_toggle");
        toggleLabel_ = Gtk::manage(new Gtk::Label());
        toggle_->add(*toggleLabel_);
        toggle_->signal_clicked().connect([this] { toggle(); });
        column->pack_start(*toggle_, Gtk::PACK_SHRINK);
    } else {
        column->pack_start(*prose_, Gtk::PACK_SHRINK);
    }
    show_all();
    follow_ =
        std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) { restyle(theme); });
}

NoteTile::~NoteTile() = default;

void NoteTile::toggle() {
    if (!long_) return;
    expanded_ = !expanded_;
    noteOpen(flags_, get_name(), expanded_);
    update();
}

// The flags are stored first because toggle writes to them. A tile starts folded, so only a
// recorded open state toggles it here, and a short note stays as it is.
void NoteTile::keepOpenIn(std::shared_ptr<OpenFlags> flags) {
    flags_ = std::move(flags);
    if (openIn(flags_, get_name()) != expanded_) toggle();
}

// Exactly 180 characters is not long by the first test. Three line breaks make four lines, one
// more than the clip shows; breaks at either end are trimmed off before counting.
bool NoteTile::isLong(const std::string& text) {
    if (characterCount(text) > kLongNote) return true;
    const std::string_view trimmed = vondi::trimWhitespace(text);
    return std::count(trimmed.begin(), trimmed.end(), '\n') >= 3;
}

int NoteTile::clipHeight(const vondi::TextStyle& style) {
    // The type ramp carries no line height of its own: 1.4 stands.
    constexpr double lineHeight = 1.4;
    // Rounded up so that the third line is not shaved: size 12 gives 12 × 1.4 × 3 = 50.4, so 51
    // pixels.
    return static_cast<int>(std::ceil(style.fontSize.value_or(12) * lineHeight * 3));
}

// Runs after a toggle and after a theme change, since the clip height depends on the theme's font
// size as well as on the fold. Short notes have no clip or label to update.
void NoteTile::update() {
    if (!long_) return;
    const auto& theme = vondi::appThemeOf(*this);
    clip_->setClip(expanded_ ? std::nullopt : std::optional(clipHeight(theme.textTheme.bodySmall)));
    toggleLabel_->set_text(expanded_ ? "less" : "more");
    vondi::setLabelTextStyle(*toggleLabel_, theme.textTheme.labelSmall, theme.colorScheme.primary);
}

void NoteTile::restyle(const vondi::AppThemeData& theme) {
    setLook({.fill = theme.colorScheme.surfaceContainerLow, .radius = 8});
    prose_->setStyle(theme.textTheme.bodySmall);
    update();
}

namespace {

std::vector<std::string> nonBlankNotes(const std::vector<std::string>& notes) {
    std::vector<std::string> out;
    for (const std::string& note : notes) {
        const std::string_view trimmed = vondi::trimWhitespace(note);
        if (!trimmed.empty()) out.emplace_back(trimmed);
    }
    return out;
}

std::string shownNote(const std::string& trimmed, bool exact, const vondi::IdLabelResolver& measurementLabel) {
    return exact ? trimmed : vondi::tidyProse(trimmed, {.measurementLabel = measurementLabel});
}

}  // namespace

std::vector<std::string> NotesTiles::shownNotes(const std::vector<std::string>& notes, bool exact,
                                                const vondi::IdLabelResolver& measurementLabel) {
    std::vector<std::string> out;
    for (const std::string& note : nonBlankNotes(notes)) out.push_back(shownNote(note, exact, measurementLabel));
    return out;
}

NotesTiles::NotesTiles(const std::vector<std::string>& notes, const QsFormat& format,
                       vondi::IdLabelResolver measurementLabel, std::shared_ptr<OpenFlags> flags)
    : FoldingEntries("notes_tiles", "notes_more", std::move(flags)),
      notes_(nonBlankNotes(notes)),
      exact_(format.exact()),
      measurementLabel_(std::move(measurementLabel)) {
    set_spacing(6);
    // Comes after the members are set, because buildEntry reads them, and from this constructor
    // rather than the base's, where the overrides could not yet be reached.
    start(static_cast<int>(notes_.size()), kNotesShown);
}

NotesTiles::~NotesTiles() = default;

Gtk::Widget* NotesTiles::buildEntry(int index) {
    auto* tile = Gtk::manage(new NoteTile(shownNote(notes_[index], exact_, measurementLabel_)));
    // The name is the key of the open flag, so it has to be set before keepOpenIn. Notes "a", " "
    // and "b" give note_tile_0 and note_tile_1.
    tile->set_name("note_tile_" + std::to_string(index));
    tile->keepOpenIn(openFlags());
    return tile;
}

std::string NotesTiles::moreText(bool expanded, int hidden) const {
    return expanded ? "Show less" : "+" + std::to_string(hidden) + " more notes";
}

}  // namespace quillory
