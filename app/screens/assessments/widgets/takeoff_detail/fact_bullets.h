#pragma once

// Two small folding lists of an item's explanation facts: statements as
// bullets (one long statement split into sentences), and what the item
// includes and excludes as tappable entries.

#include <gtkmm/box.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Button;
}

namespace vondi {
class DocProse;
class DocText;
class DocThemeFollow;
}  // namespace vondi

namespace quillory {

// "+" hidden " more" while folded, "Show less" while open.
std::string factFoldText(bool expanded, int hidden);
// A flat text button aligned left, named name (managed, shown).
Gtk::Button* makeFoldTextButton(const std::string& name);
// The number of characters (code points) of UTF-8 text.
std::size_t characterCount(const std::string& text);

// Open flags of folding lists and of their entries by element name, kept by
// a host that builds them again for new inputs so they open as the user left them.
using OpenFlags = std::map<std::string, bool>;
bool openIn(const std::shared_ptr<OpenFlags>& flags, const std::string& name);
void noteOpen(const std::shared_ptr<OpenFlags>& flags, const std::string& name, bool open);

// A stretched column of entries showing the first few until its button,
// which counts the hidden ones, opens it. Entries are built when first
// shown and only hidden when folded again; with none it shows nothing.
class FoldingEntries : public Gtk::Box {
public:
    bool expanded() const { return expanded_; }

protected:
    FoldingEntries(const std::string& name, std::string moreName, std::shared_ptr<OpenFlags> flags);
    const std::shared_ptr<OpenFlags>& openFlags() const { return flags_; }
    // Once the entries are known: count of them, folded shown while folded.
    void start(int count, int folded);
    virtual Gtk::Widget* buildEntry(int index) = 0;
    virtual std::string moreText(bool expanded, int hidden) const { return factFoldText(expanded, hidden); }

private:
    void update();
    std::string moreName_;
    int count_ = 0;
    int folded_ = 0;
    std::shared_ptr<OpenFlags> flags_;
    bool expanded_ = false;
    Gtk::Box rows_;
    Gtk::Button* more_ = nullptr;
};

class FactBullets : public FoldingEntries {
public:
    struct Plan {
        std::vector<std::string> bullets;
        int folded = 3;  // shown while folded
    };
    static Plan plan(const std::vector<std::string>& items);

    explicit FactBullets(std::vector<std::string> items, std::shared_ptr<OpenFlags> flags = nullptr);
    ~FactBullets() override;

private:
    Gtk::Widget* buildEntry(int index) override;

    Plan plan_;
    std::vector<vondi::DocProse*> proses_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

// One included or excluded entry: folded to two lines, tapped open to prose.
class ScopeEntry : public Gtk::Box {
public:
    ScopeEntry(std::string text, bool included);
    ~ScopeEntry() override;
    bool expanded() const { return expanded_; }
    void toggle();
    // Opens as flags say for the entry's name, and notes each toggle there.
    void keepOpenIn(std::shared_ptr<OpenFlags> flags);

private:
    void showText();
    void restyle();

    std::string text_;
    bool included_;
    bool expanded_ = false;
    std::shared_ptr<OpenFlags> flags_;
    Gtk::Box row_;
    Gtk::Widget* lead_ = nullptr;
    Gtk::Widget* body_ = nullptr;
    Gtk::Widget* chevron_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

class InclusionChips : public FoldingEntries {
public:
    InclusionChips(std::vector<std::string> inclusions, std::vector<std::string> exclusions,
                   std::shared_ptr<OpenFlags> flags = nullptr);
    ~InclusionChips() override;

private:
    Gtk::Widget* buildEntry(int index) override;

    std::vector<std::pair<bool, std::string>> entries_;
};

}  // namespace quillory
