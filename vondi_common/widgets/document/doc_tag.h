#pragma once

// Tags: a small pill with an optional icon, and the wrap that flows them.

#include "vondi_common/widgets/document/doc_layout.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <memory>
#include <optional>
#include <string>

namespace vondi {

class DocText;

// A tag's text sits this far inside its pill; a coloured tag's pill is its
// colour at this opacity. Shared with widgets that paint a tag themselves.
constexpr int kDocTagTextInsetX = 8;
constexpr int kDocTagTextInsetY = 2;
constexpr double kDocTagTintOpacity = 0.12;

struct DocTagInputs {
    std::string label;
    std::optional<char32_t> icon;
    std::optional<Argb> color;
};

class DocTag : public DocBox {
public:
    explicit DocTag(DocTagInputs inputs);
    ~DocTag() override;
    DocText& label() { return *label_; }
    // The icon, or null.
    Gtk::Widget* icon() { return icon_; }
    Argb foreground() const { return foreground_; }

private:
    void restyle(const AppThemeData& theme);
    DocTagInputs inputs_;
    DocText* label_ = nullptr;
    Gtk::Widget* icon_ = nullptr;
    Argb foreground_ = 0;
    std::unique_ptr<DocThemeFollow> follow_;
};

// Children in runs that wrap, spacing apart within a run and between runs,
// each centred across its run.
class DocTagWrap : public DocLayout {
public:
    explicit DocTagWrap(int spacing = 6);
    // runSpacing between runs; each run pushed to the end with ALIGN_END,
    // which the wrap also takes as its own alignment.
    DocTagWrap(int spacing, int runSpacing, Gtk::Align align);
    void append(Gtk::Widget& child);

protected:
    int arrange(int width, std::vector<Place>* places) const override;
    void widths(int& minimum, int& natural) const override;

private:
    int spacing_;
    int runSpacing_;
    bool alignEnd_ = false;
};

}  // namespace vondi
