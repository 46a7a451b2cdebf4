#pragma once

// The notes of an item's explanation facts as a stack of tiles: a long note
// clipped to three lines with "more" / "less", more than three notes folded
// behind a button that counts the hidden ones.

#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "app/screens/assessments/widgets/takeoff_detail/fact_bullets.h"
#include "vondi_common/utils/prose.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class DocProse;
}

namespace quillory {

class NoteClip;

class NoteTile : public vondi::DocBox {
public:
    explicit NoteTile(std::string text);
    ~NoteTile() override;
    // Longer than 180 characters, or 3 or more line breaks once trimmed.
    static bool isLong(const std::string& text);
    // The clip of a folded long note: the small body style's size (12 when
    // unset) × its line height (1.4) × 3 lines.
    static int clipHeight(const vondi::TextStyle& style);
    bool expanded() const { return expanded_; }
    void toggle();
    // Opens as flags say for the tile's name, and notes each toggle there.
    void keepOpenIn(std::shared_ptr<OpenFlags> flags);

private:
    void update();
    void restyle(const vondi::AppThemeData& theme);

    std::string text_;
    bool long_;
    bool expanded_ = false;
    std::shared_ptr<OpenFlags> flags_;
    vondi::DocProse* prose_ = nullptr;
    NoteClip* clip_ = nullptr;
    Gtk::Button* toggle_ = nullptr;
    Gtk::Label* toggleLabel_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

class NotesTiles : public FoldingEntries {
public:
    NotesTiles(const std::vector<std::string>& notes, const QsFormat& format, vondi::IdLabelResolver measurementLabel,
               std::shared_ptr<OpenFlags> flags = nullptr);
    ~NotesTiles() override;
    // The notes as shown: trimmed, blank ones dropped, tidied unless exact.
    static std::vector<std::string> shownNotes(const std::vector<std::string>& notes, bool exact,
                                               const vondi::IdLabelResolver& measurementLabel);

private:
    Gtk::Widget* buildEntry(int index) override;
    std::string moreText(bool expanded, int hidden) const override;

    // Trimmed and not blank; each is tidied when its tile is first built.
    std::vector<std::string> notes_;
    bool exact_;
    vondi::IdLabelResolver measurementLabel_;
};

}  // namespace quillory
