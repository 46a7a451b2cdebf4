/*
 * Builds the text parts of an item's details, the included list and the advanced block, and opens
 * the dialogs that edit them. buildAdvanced describes its block as an ordered list of pieces, each
 * a height guess and a closure, and AdvancedBlock runs them over several frames. The closures
 * therefore own or share what they use, and they must run in order, because the first piece of a
 * long entry creates the box that its later pieces append to. Edits do not change the item here:
 * the dialogs pass a Json object of changes to the host's onUpdate.
 */
#include "app/screens/assessments/widgets/line_item_details/line_item_prose_blocks.h"

#include "app/screens/assessments/widgets/edit_text_dialog.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_details_context.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_details_styles.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_evidence_blocks.h"
#include "app/screens/assessments/widgets/line_items/edit_line_item_dialog.h"
#include "app/screens/assessments/widgets/line_items/line_item_text_patterns.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "engine/ui/view.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>


namespace quillory {
namespace {

constexpr char32_t kCheckIcon = 0xE06C;
constexpr char32_t kPencilIcon = 0xE12F;

// Compiled on the first call and kept for the life of the program. The marker needs whitespace
// after it, so "- Paint" matches with "Paint" as group 1, while "-3 degrees" does not match.
GRegex* bulletPattern() {
    static GRegex* const pattern = line_item_patterns::compile(R"(^[-*•]\s+(.*)$)");
    return pattern;
}

// Treats a missing, an empty and a whitespace-only text alike, so none of them gets a heading of
// its own.
bool blank(const std::optional<std::string>& text) {
    return !text || vondi::trimWhitespace(*text).empty();
}

// Some of the item's texts are boxed and some are ordinary optionals; copying the boxed ones lets
// both kinds go through blank and editText.
std::optional<std::string> plain(const vondi::OptionalBox<std::string>& text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

Gtk::Widget* includedRow(const vondi::AppThemeData& theme, const std::string& entry) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 7));
    row->set_name("line_item_details_included_row");
    Gtk::Widget* check = vondi::docIcon(kCheckIcon, 13, vondi::semanticColors(theme).success);
    check->set_name("line_item_details_included_check");
    // Keeps the check beside the first line when the entry wraps onto more.
    check->set_valign(Gtk::ALIGN_START);
    Gtk::Label* text = detailsLabel(entry, smallBodyAt(theme, 12));
    text->set_name("line_item_details_included_text");
    row->pack_start(*check, Gtk::PACK_SHRINK);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

// Opens the text dialog for one field. The key is the field's name in the changes sent to the
// host, and it is the only one in the object, so the update mentions no other field. A missing
// text opens as an empty one.
void editText(const LineItemDetailsContext& context, const std::string& title, const std::string& key,
              const std::optional<std::string>& text) {
    if (!context.dialogParent) return;
    EditTextDialog::show(*context.dialogParent, context.ref,
                         {.title = title, .initialText = text.value_or(""), .onSave = [onUpdate = context.onUpdate,
                                                                                        key](std::string saved) {
                              if (!onUpdate) return;
                              vondi::Json changes = vondi::Json::object();
                              changes[key] = std::move(saved);
                              // Saving and reporting its failure are the host's.
                              engine::unawaited(onUpdate(std::move(changes)));
                          }});
}

// A coroutine of its own, so the callback it awaits lives in its frame.
engine::Future<void> saveChanges(std::function<engine::Future<void>(vondi::Json)> onUpdate, vondi::Json changes) {
    // Without a callback the future simply completes. Both parameters are taken by value, since a
    // reference could dangle once the coroutine is suspended.
    if (onUpdate) co_await onUpdate(std::move(changes));
}

// The block's parts in order, each with a guess at its height. Prose is
// guessed short (long lines, as in a wide panel), so a first frame never
// stops short of a screen.
struct AdvancedPiece {
    // Only decides how many pieces a frame builds; the real layout does not use it.
    int estimatedHeight = 0;
    // Run once, possibly frames after buildAdvanced has returned, so it must not capture that
    // function's locals by reference.
    std::function<void(Gtk::Box&)> build;
};

// A tall window: no more of the block than this can be on screen in one frame.
constexpr int kScreenful = 1200;
// Also the whole estimate for the approval note, which is taken to be one line.
constexpr int kLineHeight = 14;
constexpr int kSubheadingHeight = 36;
constexpr int kComplianceHeight = 300;

// Counts full runs of 120 bytes, line breaks and one line more: 250 bytes with one break give 2 +
// 1 + 1 = 4 lines, or 56. Empty text still counts as one line, so the guess is never zero.
int estimatedProseHeight(const std::string& text) {
    constexpr std::size_t kCharsPerLine = 120;
    const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return static_cast<int>(text.size() / kCharsPerLine + breaks + 1) * kLineHeight;
}

// Whether a line can only belong to a plain paragraph: nothing that starts a
// heading, list, quote, code, table, HTML block, reference or rule.
bool paragraphLine(std::string_view line) {
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    // A blank line is allowed, since it is what separates paragraphs.
    if (indent == line.size()) return true;
    // In Markdown four spaces or a tab at the start can open an indented code block.
    if (indent >= 4 || line[indent] == '\t') return false;
    const std::string_view rest = line.substr(indent);
    const char first = rest.front();
    if (std::string_view("#>`~<|[").find(first) != std::string_view::npos) return false;
    // A rule or a setext underline: one mark repeated, spaces between.
    if (rest.find_first_not_of(std::string(1, first) + " \t") == std::string_view::npos &&
        std::string_view("-*_=+").find(first) != std::string_view::npos) {
        // "---" and "* * *" end here; "-5 to 10" goes on, because it holds other characters than
        // its first mark.
        return false;
    }
    // A marker only opens a list item when whitespace or the end of the line follows it, so
    // "*bold* text" is still a paragraph.
    const auto startsItem = [&](std::size_t after) {
        return after >= rest.size() || rest[after] == ' ' || rest[after] == '\t';
    };
    if ((first == '-' || first == '*' || first == '+') && startsItem(1)) return false;
    // "2. Sand" and "2) Sand" are list items. "2.5 mm" is not: the character after the dot is a
    // digit.
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits > 0 && digits < rest.size() && (rest[digits] == '.' || rest[digits] == ')') && startsItem(digits + 1)) {
        return false;
    }
    return true;
}

// Prose of plain paragraphs in parts of about half a screen each, cut between
// paragraphs, so a part reads as it does in the whole; anything else whole.
std::vector<std::string> proseParts(const std::string& text) {
    // The same amount as a later frame's budget in AdvancedBlock, so such a frame builds about one
    // part.
    constexpr int kPartHeight = kScreenful / 2;
    std::vector<std::string> paragraphs;
    std::string paragraph;
    std::size_t start = 0;
    // Runs while start equals the size too, which gives empty text and text ending in a line break
    // one last empty line. After the last line, end + 1 lies past the size and ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        // One line that may be more than a paragraph sends back the whole text as a single part,
        // because lists, code and the like can span blank lines and would read differently when
        // cut.
        if (!paragraphLine(line)) return {text};
        if (vondi::trimWhitespace(line).empty()) {
            // The exchange leaves the buffer empty for the next paragraph, and the check keeps a
            // run of blank lines from adding empty ones.
            if (!paragraph.empty()) paragraphs.push_back(std::exchange(paragraph, {}));
        } else {
            if (!paragraph.empty()) paragraph += '\n';
            paragraph += line;
        }
        start = end + 1;
    }
    // The last paragraph often has no blank line after it, so the loop has not stored it yet.
    if (!paragraph.empty()) paragraphs.push_back(std::move(paragraph));
    std::vector<std::string> parts;
    int height = 0;
    for (std::string& each : paragraphs) {
        const int guess = estimatedProseHeight(each);
        // Fills a part until the next paragraph would pass 600. Guesses of 280, 280 and 140 give
        // one part of 560 and a second of 140. A single paragraph above the limit is not cut and
        // makes a part of its own.
        if (parts.empty() || height + guess > kPartHeight) {
            parts.push_back(std::move(each));
            height = guess;
        } else {
            // Puts back the blank line that the split removed, or Markdown would run the two
            // paragraphs together.
            parts.back() += "\n\n" + each;
            height += guess;
        }
    }
    // Text made only of blank lines yields no paragraph. Callers take parts.front(), so the result
    // must hold at least one part.
    if (parts.empty()) parts.push_back(text);
    return parts;
}

// An item's prose can run to many screens: the first frame builds about a
// screenful of the block, what can be seen, and each later frame half one
// more, so opening the details never waits on text below the window.
class AdvancedBlock : public engine::ui::View<Gtk::Box> {
public:
    // The first screenful is built right here, so the block already has content when it is first
    // shown.
    AdvancedBlock(engine::Ref ref, std::vector<AdvancedPiece> pieces)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), pieces_(std::move(pieces)) {
        set_name("line_item_details_advanced");
        build(kScreenful);
    }
    bool complete() const { return next_ == pieces_.size(); }

private:
    // The remaining pieces are scheduled from here, so a block that is never mounted keeps just
    // what the constructor built.
    void onMount() override { buildRestAfterFrame(); }
    // Parts in order until about height of them is built.
    void build(int height) {
        // The budget is checked before a piece, not after, so a call may overshoot but always
        // builds at least one if any is left, and the chain of frames ends. With 600 to spend on
        // pieces of 300, 500 and 200, the first two are built and the third waits.
        while (next_ < pieces_.size() && height > 0) {
            height -= pieces_[next_].estimatedHeight;
            pieces_[next_++].build(*this);
        }
    }
    void buildRestAfterFrame() {
        if (complete()) return;
        rest_ = afterFrame([this] {
            // Half as much a later frame: it lays out and paints the window again too.
            build(kScreenful / 2);
            // GTK 3 widgets start hidden, and the show_all in buildAdvanced only reached those
            // that existed then, so each later batch has to be shown here.
            show_all_children();
            buildRestAfterFrame();
        });
    }

    std::vector<AdvancedPiece> pieces_;
    // Index of the next piece to build. It only moves forward, and reaching the size of pieces_
    // means the block is complete.
    std::size_t next_ = 0;
    // Holds the pending frame callback and is replaced each time another is scheduled.
    engine::Subscription rest_;
};

}  // namespace

// Returns only the bulleted lines, without their markers: "Includes:", "- Paint" and "* Primer" on
// three lines give "Paint" and "Primer". An empty result means that no bullet had text, and
// buildIncluded then falls back to prose.
std::vector<std::string> includedEntries(const std::string& inclusions) {
    std::vector<std::string> entries;
    const std::string_view whole = vondi::trimWhitespace(inclusions);
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('\n', start);
        if (end == std::string_view::npos) end = whole.size();
        // Trimming lets an indented bullet match a pattern anchored at the line's start. GRegex
        // expects UTF-8 by default, hence validUtf8 before the match.
        const std::string line = line_item_patterns::validUtf8(vondi::trimWhitespace(whole.substr(start, end - start)));
        GMatchInfo* match = nullptr;
        if (g_regex_match(bulletPattern(), line.c_str(), GRegexMatchFlags(0), &match)) {
            gchar* captured = g_match_info_fetch(match, 1);
            // Copied into a string of its own before the captured buffer is freed on the next
            // line.
            const std::string entry(vondi::trimWhitespace(captured ? captured : ""));
            g_free(captured);
            if (!entry.empty()) entries.push_back(entry);
        }
        // GLib can allocate the match info even when nothing matched, so it is freed on both
        // paths.
        g_match_info_free(match);
        start = end + 1;
    }
    return entries;
}

// Returns null for a blank text, so callers must check before packing.
Gtk::Widget* buildIncluded(const LineItemDetailsContext& context) {
    const auto inclusions = plain(context.item->inclusions);
    if (blank(inclusions)) return nullptr;
    const auto& theme = detailsTheme(context);
    auto* block = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    block->set_name("line_item_details_included");
    block->pack_start(*sectionHeading(theme, "Included"), Gtk::PACK_SHRINK);
    const auto entries = includedEntries(*inclusions);
    // Text without bullets is shown whole as Markdown. As soon as one bullet is found, only the
    // bulleted lines are shown.
    if (entries.empty()) {
        block->pack_start(*sectionMarkdown(theme, std::string(vondi::trimWhitespace(*inclusions)), false),
                          Gtk::PACK_SHRINK);
    }
    for (const auto& entry : entries) block->pack_start(*includedRow(theme, entry), Gtk::PACK_SHRINK);
    block->show_all();
    return block;
}

// Tells whether the advanced block is worth offering. Compliance entries, an approval or a cost
// explanation are each enough; the description, explanation and exclusions count only when there
// is no authored document. That flag is read in this test alone, not in buildAdvanced.
bool hasAdvancedContent(const LineItemDetailsContext& context) {
    const vondi::LineItem& item = *context.item;
    if (item.codeCompliances && !item.codeCompliances->empty()) return true;
    if (LineItemsComponents::approvalSummary(item)) return true;
    if (!blank(plain(item.costExplanation))) return true;
    return !context.hasAuthoredDocument &&
           (!blank(item.description) || !blank(item.explanation) || !blank(plain(item.exclusions)));
}

// An empty edit function leaves out the pencil. The result must stay a vertical Gtk::Box:
// buildAdvanced casts it to one and packs an entry's later parts into it.
Gtk::Widget* advancedTextEntry(const vondi::AppThemeData& theme, const std::string& label, std::function<void()> edit,
                               const std::string& text) {
    const std::string key = vondi::lowerAscii(label);
    auto* entry = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    entry->set_name("line_item_details_entry_" + key);
    entry->set_margin_top(6);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    row->pack_start(*advancedSubheading(theme, label), Gtk::PACK_EXPAND_WIDGET);
    if (edit) {
        auto* pencil = Gtk::manage(new Gtk::Button());
        pencil->set_name("line_item_details_edit_" + key);
        pencil->set_relief(Gtk::RELIEF_NONE);
        pencil->set_valign(Gtk::ALIGN_CENTER);
        pencil->set_size_request(28, 28);
        pencil->set_tooltip_text("Edit " + label);
        // The button shows only an icon, so assistive technology needs its name from here.
        pencil->get_accessible()->set_name("Edit " + label);
        // The size request is only a minimum, so the theme's own padding and minimum sizes are
        // overridden to let the button stay small.
        vondi::setOwnStylesheet(*pencil, "line-item-details-pencil", "* { padding: 4px; min-width: 0; min-height: 0; }");
        pencil->add(*vondi::docIcon(kPencilIcon, 14, mutedTextColor(theme)));
        pencil->signal_clicked().connect(std::move(edit));
        row->pack_start(*pencil, Gtk::PACK_SHRINK);
    }
    entry->pack_start(*row, Gtk::PACK_SHRINK);
    entry->pack_start(*sectionMarkdown(theme, text, false), Gtk::PACK_SHRINK);
    return entry;
}

// Collects the pieces in display order: compliance, the three editable texts, the approval and the
// rate provenance. Blank texts add no piece, and an item with nothing to show gives an empty
// block, not null.
Gtk::Widget* buildAdvanced(const LineItemDetailsContext& context) {
    const vondi::LineItem& item = *context.item;
    // Kept for the parts built in later frames.
    const auto theme = std::make_shared<const vondi::AppThemeData>(detailsTheme(context));
    std::vector<AdvancedPiece> pieces;
    if (item.codeCompliances && !item.codeCompliances->empty()) {
        // Context and theme are captured by value, the theme through a shared pointer so that the
        // many closures use one copy.
        pieces.push_back({kComplianceHeight, [context, theme](Gtk::Box& block) {
                              block.pack_start(*advancedSubheading(*theme, "Code compliance"), Gtk::PACK_SHRINK);
                              block.pack_start(*buildCodeCompliancesList(context), Gtk::PACK_SHRINK);
                          }});
    }
    const struct {
        // A pointer to a literal, so a closure that runs in a later frame can keep it.
        const char* label;
        std::optional<std::string> text;
        void (*edit)(const LineItemDetailsContext&);
    } entries[] = {
        {"Description", item.description, &editDescription},
        {"Explanation", item.explanation, &editExplanation},
        {"Exclusions", plain(item.exclusions), &editExclusions},
    };
    for (const auto& entry : entries) {
        if (blank(entry.text)) continue;
        std::function<void()> edit;
        // When read-only, edit stays empty and advancedTextEntry draws no pencil.
        if (!context.readOnly) edit = [context, run = entry.edit] { run(context); };
        // The entry's first part with its heading, then each later part under it, spaced as blocks are.
        auto parts = proseParts(*entry.text);
        // A slot shared by all the pieces of one entry. It is null until the first piece stores
        // the entry's box, so a later piece must never run before it; AdvancedBlock keeps that
        // order.
        auto into = std::make_shared<Gtk::Box*>(nullptr);
        pieces.push_back({kSubheadingHeight + estimatedProseHeight(parts.front()),
                          [theme, into, label = entry.label, edit = std::move(edit), text = parts.front()](Gtk::Box& block) {
                              auto* built = static_cast<Gtk::Box*>(advancedTextEntry(*theme, label, edit, text));
                              *into = built;
                              block.pack_start(*built, Gtk::PACK_SHRINK);
                          }});
        for (std::size_t i = 1; i < parts.size(); ++i) {
            // A braced list is evaluated from left to right, so the estimate reads the part before
            // the capture moves it away.
            pieces.push_back({estimatedProseHeight(parts[i]), [theme, into, text = std::move(parts[i])](Gtk::Box&) {
                                  Gtk::Widget* more = sectionMarkdown(*theme, text, false);
                                  // Repeats the gap Markdown leaves between blocks, so the seam
                                  // between two parts looks like any other paragraph break.
                                  more->set_margin_top(static_cast<int>(sectionMarkdownStyle(*theme).blockSpacing));
                                  (*into)->pack_start(*more, Gtk::PACK_SHRINK);
                              }});
        }
    }
    if (auto approval = LineItemsComponents::approvalSummary(item)) {
        pieces.push_back({kLineHeight, [theme, approval = *approval](Gtk::Box& block) {
                              Gtk::Label* line = noteLine(*theme, approval);
                              line->set_name("line_item_details_approval");
                              block.pack_start(*line, Gtk::PACK_SHRINK);
                          }});
    }
    // Not split by proseParts: the whole text is one piece and is built in one frame, however long
    // it is. It has no pencil either.
    if (const auto costExplanation = plain(item.costExplanation); !blank(costExplanation)) {
        pieces.push_back({kSubheadingHeight + estimatedProseHeight(*costExplanation),
                          [theme, text = *costExplanation](Gtk::Box& block) {
                              block.pack_start(*advancedSubheading(*theme, "Rate provenance"), Gtk::PACK_SHRINK);
                              Gtk::Widget* provenance = sectionMarkdown(*theme, text, true, true);
                              auto* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
                              holder->set_name("line_item_details_rate_provenance");
                              holder->pack_start(*provenance, Gtk::PACK_SHRINK);
                              block.pack_start(*holder, Gtk::PACK_SHRINK);
                          }});
    }
    auto* block = Gtk::manage(new AdvancedBlock(context.ref, std::move(pieces)));
    block->show_all();
    return block;
}

// AdvancedBlock is local to this file, so others can only ask through a plain widget. A widget of
// another type has nothing pending and counts as complete.
bool advancedBlockComplete(const Gtk::Widget& block) {
    const auto* advanced = dynamic_cast<const AdvancedBlock*>(&block);
    return !advanced || advanced->complete();
}

// The three text editors share one signature, so that buildAdvanced can keep them in its table as
// function pointers.
void editDescription(const LineItemDetailsContext& context) {
    editText(context, "Edit Description", "description", context.item->description);
}

void editExplanation(const LineItemDetailsContext& context) {
    editText(context, "Edit Explanation", "explanation", context.item->explanation);
}

// Exclusions are boxed in the item and have to be unwrapped first, unlike the other two texts.
void editExclusions(const LineItemDetailsContext& context) {
    editText(context, "Edit Exclusions", "exclusions", plain(context.item->exclusions));
}

// Uses the line item dialog instead of the plain text one. Of what that dialog reports, only the
// changes are passed on; the item it also supplies is ignored.
void editQuantity(const LineItemDetailsContext& context) {
    if (!context.dialogParent) return;
    // The dialog layer opens it inside the currency scope found above the parent now.
    EditLineItemDialog::show(*context.dialogParent, context.ref,
                             {.lineItem = context.item,
                              .onSave = [onUpdate = context.onUpdate](vondi::LineItemPtr, vondi::Json changes) {
                                  // The future goes back to the dialog, whereas editText drops its
                                  // own with unawaited.
                                  return saveChanges(onUpdate, std::move(changes));
                              }});
}

}  // namespace quillory
