/*
 * Renders lists of facts as bullets, and inclusions and exclusions as entries that open on a tap,
 * both folded to their first few rows. FoldingEntries does the folding for the two lists: a
 * subclass prepares its data, calls start() and then supplies rows through buildEntry() when they
 * are first needed. Open states are written to an optional shared OpenFlags map keyed by widget
 * name, so a rebuilt widget can start as its predecessor was left. Names must therefore be set
 * before the map is consulted.
 */
#include "app/screens/assessments/widgets/takeoff_detail/fact_bullets.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_prose.h"
#include "vondi_common/widgets/document/doc_references.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_text.h"
#include "vondi_common/widgets/document/doc_tone.h"

#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <stdexcept>

namespace quillory {
namespace {

constexpr char32_t kIncludedIcon = 0xE06C;
constexpr char32_t kExcludedIcon = 0xE1B2;
constexpr char32_t kChevronUp = 0xE070;
constexpr char32_t kChevronDown = 0xE06D;
// The limit itself still counts as short: 120 characters stay one bullet, 121 may be split.
constexpr std::size_t kSplitLength = 120;
constexpr int kScopeShown = 3;

// Cuts after a full stop, exclamation or question mark when white space and then a capital or
// digit follow. The lookarounds match no characters, so only the space is lost: "Walls are 2.4 m
// high. Both faces lined." gives two sentences, and 2.4 stays whole.
std::vector<std::string> sentencesOf(const std::string& text) {
    // Compiled once, on first use, and kept for the life of the program.
    static GRegex* const sentenceEnd = [] {
        GError* error = nullptr;
        GRegex* regex = g_regex_new(R"((?<=[.!?])\s+(?=[A-Z0-9]))", G_REGEX_OPTIMIZE, GRegexMatchFlags(0), &error);
        if (!regex) {
            const std::string message = error ? error->message : "bad pattern";
            g_clear_error(&error);
            throw std::logic_error(message);
        }
        return regex;
    }();
    std::vector<std::string> out;
    gchar** pieces = g_regex_split_full(sentenceEnd, text.c_str(), static_cast<gssize>(text.size()), 0,
                                        GRegexMatchFlags(0), 0, nullptr);
    // The split returns null on an error, such as text that is not valid UTF-8; the result is then
    // empty and plan() keeps the original item.
    for (gchar** piece = pieces; piece && *piece; ++piece) {
        const std::string_view trimmed = vondi::trimWhitespace(*piece);
        // trimmed only views the piece, so it has to be copied into the vector before g_strfreev()
        // releases the pieces.
        if (!trimmed.empty()) out.emplace_back(trimmed);
    }
    g_strfreev(pieces);
    return out;
}

const vondi::TextStyle& smallBody(const Gtk::Widget& widget) {
    return vondi::appThemeOf(widget).textTheme.bodySmall;
}

}  // namespace

std::string factFoldText(bool expanded, int hidden) {
    return expanded ? "Show less" : "+" + std::to_string(hidden) + " more";
}

// The button has no label yet; FoldingEntries::update() sets it, as the text depends on the fold.
Gtk::Button* makeFoldTextButton(const std::string& name) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_halign(Gtk::ALIGN_START);
    button->show_all();
    return button;
}

// Without a map, or without an entry for the name, the answer is closed. find() is used so that
// asking does not add an entry.
bool openIn(const std::shared_ptr<OpenFlags>& flags, const std::string& name) {
    if (!flags) return false;
    const auto found = flags->find(name);
    return found != flags->end() && found->second;
}

void noteOpen(const std::shared_ptr<OpenFlags>& flags, const std::string& name, bool open) {
    if (flags) (*flags)[name] = open;
}

// Counts characters, not bytes: "m²" is 2 here but takes 3 bytes, so the split limit treats
// accented text and symbols fairly.
std::size_t characterCount(const std::string& text) {
    return static_cast<std::size_t>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
}

// A single long item is cut into sentences with two shown: three sentences give two bullets and
// "+1 more". A list, a short item or one long sentence is kept as it is with three shown, so five
// items give "+2 more".
FactBullets::Plan FactBullets::plan(const std::vector<std::string>& items) {
    if (items.size() == 1 && characterCount(items.front()) > kSplitLength) {
        auto sentences = sentencesOf(items.front());
        if (sentences.size() > 1) return {std::move(sentences), 2};
    }
    return {items, 3};
}

// Does not build any rows, because a base constructor cannot reach the subclass's buildEntry().
// The subclass calls start() once its own data is ready.
FoldingEntries::FoldingEntries(const std::string& name, std::string moreName, std::shared_ptr<OpenFlags> flags)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      moreName_(std::move(moreName)),
      flags_(std::move(flags)),
      expanded_(openIn(flags_, name)),
      rows_(Gtk::ORIENTATION_VERTICAL, 4) {
    set_name(name);
}

// Meant to be called once, from the subclass's constructor, since it packs the row box and the
// button.
void FoldingEntries::start(int count, int folded) {
    count_ = count;
    folded_ = folded;
    if (count_ == 0) {
        // Keeps an empty list hidden even when an ancestor calls show_all().
        set_no_show_all(true);
        hide();
        return;
    }
    if (count_ <= folded_) {
        // Nothing to fold: the entries stack in this box itself, as far apart
        // as they would in their own box over a fold button.
        set_spacing(rows_.get_spacing());
    } else {
        pack_start(rows_, Gtk::PACK_SHRINK);
        more_ = makeFoldTextButton(moreName_);
        more_->signal_clicked().connect([this] {
            expanded_ = !expanded_;
            // The list's name is the key, the same one the constructor reads to restore the fold.
            noteOpen(flags_, get_name(), expanded_);
            update();
        });
        pack_start(*more_, Gtk::PACK_SHRINK);
    }
    show_all();
    update();
}

void FoldingEntries::update() {
    const int shown = expanded_ ? count_ : std::min(count_, folded_);
    // With a fold button the entries live in a box of their own, so the button is not counted as
    // one of them and the child position equals the entry index.
    Gtk::Box& box = more_ ? rows_ : *this;
    auto rows = box.get_children();
    // Builds only entries that have not been shown before. With five entries and three folded, the
    // first pass builds 0 to 2, opening builds 3 and 4, and folding again merely hides those two.
    for (int i = static_cast<int>(rows.size()); i < shown; ++i) {
        Gtk::Widget* entry = buildEntry(i);
        box.pack_start(*entry, Gtk::PACK_SHRINK);
        entry->show();
        rows.push_back(entry);
    }
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        // A later show_all of an ancestor must not open what the fold hides.
        rows[i]->set_no_show_all(i >= shown);
        rows[i]->set_visible(i < shown);
    }
    if (more_) more_->set_label(moreText(expanded_, count_ - folded_));
}

FactBullets::FactBullets(std::vector<std::string> items, std::shared_ptr<OpenFlags> flags)
    : FoldingEntries("fact_bullets", "fact_bullets_more", std::move(flags)), plan_(plan(items)) {
    // Needs plan_ to be set, as it builds the first rows straight away and so fills proses_.
    start(static_cast<int>(plan_.bullets.size()), plan_.folded);
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
        // Restyles the rows built so far, hidden ones included; rows built later read the current
        // theme in buildEntry().
        for (vondi::DocProse* prose : proses_) prose->setStyle(theme.textTheme.bodySmall);
    });
}

FactBullets::~FactBullets() = default;

Gtk::Widget* FactBullets::buildEntry(int index) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_name("fact_bullet");
    auto* sign = Gtk::manage(new Gtk::Label("•"));
    sign->set_valign(Gtk::ALIGN_START);
    auto* prose = Gtk::manage(new vondi::DocProse(plan_.bullets[index], smallBody(*this)));
    row->pack_start(*sign, Gtk::PACK_SHRINK);
    row->pack_start(*prose, Gtk::PACK_EXPAND_WIDGET);
    row->show_all();
    proses_.push_back(prose);
    return row;
}

ScopeEntry::ScopeEntry(std::string text, bool included)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      text_(std::move(text)),
      included_(included),
      row_(Gtk::ORIENTATION_HORIZONTAL, 8) {
    auto* tap = Gtk::manage(new vondi::DocTapArea([this] { toggle(); }, 6));
    tap->set_name("scope_entry_tap");
    tap->add(row_);
    pack_start(*tap, Gtk::PACK_SHRINK);
    lead_ = vondi::docIcon(included_ ? kIncludedIcon : kExcludedIcon, 16);
    lead_->set_name(included_ ? "scope_entry_included" : "scope_entry_excluded");
    lead_->set_valign(Gtk::ALIGN_START);
    // The icon alone tells included from excluded, so it gets a name that a screen reader can
    // speak.
    lead_->get_accessible()->set_name(included_ ? "Included" : "Excluded");
    row_.pack_start(*lead_, Gtk::PACK_SHRINK);
    showText();
    show_all();
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData&) { restyle(); });
}

ScopeEntry::~ScopeEntry() = default;

void ScopeEntry::toggle() {
    expanded_ = !expanded_;
    noteOpen(flags_, get_name(), expanded_);
    showText();
    restyle();
}

// Call it after set_name(), because the name is the key. A new entry is closed, so it is toggled
// only if the map says open.
void ScopeEntry::keepOpenIn(std::shared_ptr<OpenFlags> flags) {
    flags_ = std::move(flags);
    if (openIn(flags_, get_name()) != expanded_) toggle();
}

// Replaces the text and the chevron, as the folded and open forms are different widget types. The
// lead icon stays first in the row, so the new pair must be packed text first.
void ScopeEntry::showText() {
    for (Gtk::Widget* old : {body_, chevron_}) {
        if (!old) continue;
        row_.remove(*old);
        // This usually runs inside the tap that toggled the entry, so the old widgets are
        // destroyed later, not in the middle of that event.
        engine::ui::destroyOnIdle(*old);
    }
    const vondi::TextStyle& style = smallBody(*this);
    if (expanded_) {
        body_ = Gtk::manage(new vondi::DocProse(text_, style));
    } else {
        body_ = Gtk::manage(
            new vondi::DocText(text_, {.style = style, .maxLines = 2, .overflow = vondi::DocTextOverflow::ellipsis}));
        // A selectable label would take the press: the folded text opens on
        // a tap, the open prose can be selected.
        vondi::provideDocSelectionArea(*body_, false);
    }
    body_->set_name("scope_entry_text");
    chevron_ = vondi::docIcon(expanded_ ? kChevronUp : kChevronDown, 16);
    chevron_->set_name("scope_entry_chevron");
    chevron_->set_valign(Gtk::ALIGN_START);
    row_.pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_start(*chevron_, Gtk::PACK_SHRINK);
    body_->show_all();
    chevron_->show_all();
}

void ScopeEntry::restyle() {
    const auto& theme = vondi::appThemeOf(*this);
    vondi::setDocInk(*lead_, included_ ? vondi::docToneColor(vondi::DocTone::success, *this) : theme.colorScheme.error);
    // body_ is one of the two types depending on the fold, so only the matching cast succeeds.
    if (auto* prose = dynamic_cast<vondi::DocProse*>(body_)) prose->setStyle(theme.textTheme.bodySmall);
    if (auto* text = dynamic_cast<vondi::DocText*>(body_)) {
        text->setOptions(
            {.style = theme.textTheme.bodySmall, .maxLines = 2, .overflow = vondi::DocTextOverflow::ellipsis});
    }
}

InclusionChips::InclusionChips(std::vector<std::string> inclusions, std::vector<std::string> exclusions,
                               std::shared_ptr<OpenFlags> flags)
    : FoldingEntries("inclusion_chips", "scope_more", std::move(flags)) {
    // Inclusions come first, so the fold hides exclusions before them: two of each show both
    // inclusions, one exclusion and "+1 more".
    for (auto& text : inclusions) entries_.emplace_back(true, std::move(text));
    for (auto& text : exclusions) entries_.emplace_back(false, std::move(text));
    start(static_cast<int>(entries_.size()), kScopeShown);
}

InclusionChips::~InclusionChips() = default;

Gtk::Widget* InclusionChips::buildEntry(int index) {
    const auto& [included, text] = entries_[index];
    auto* entry = Gtk::manage(new ScopeEntry(text, included));
    // The name doubles as the key for the open state, so it is set before keepOpenIn(). The index
    // keeps equal texts apart: an exclusion "Painting" after two inclusions becomes
    // scope_2_false_Painting.
    entry->set_name("scope_" + std::to_string(index) + "_" + (included ? "true" : "false") + "_" + text);
    entry->keepOpenIn(openFlags());
    return entry;
}

}  // namespace quillory
