#pragma once

// What a group covers: a chip for each leaf item under it, under the header
// of the top-level sub-group that holds it, eight at first.

#include "app/screens/assessments/widgets/takeoff_detail/section_body.h"
#include "engine/async/subscription.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/box.h>
#include <pangomm/layout.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vondi {
class DocTag;
class DocThemeFollow;
}

namespace quillory {

struct ScopeGroup {
    std::vector<vondi::LineItemPtr> leaves;
    // None for the group's own leaf children.
    vondi::LineItemPtr parent;
};

// A tappable leaf chip that paints its pill and text itself, as the tag in a
// tap area it stands for looks, with one widget where that took four. A text
// holding an id (answered by the nearest references or dropped), or one inside
// a selection area, takes that tag in, which shows and handles it as anywhere else.
class ScopeChip : public vondi::DocTapArea {
public:
    // ink is the text's colour; the pill is it at 12 %.
    ScopeChip(std::string text, const vondi::TextStyle& style, vondi::Argb ink, std::function<void()> onTap);
    ~ScopeChip() override;

    const std::string& text() const { return text_; }
    vondi::Argb foreground() const { return ink_; }
    // The tag taken in, or null while painted.
    vondi::DocTag* tag() const { return tag_; }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    void on_direction_changed(Gtk::TextDirection previous) override;
    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;
    void on_hierarchy_changed(Gtk::Widget* previous) override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    void ensureLayout() const;
    void forgetLayout();
    void checkLinks();
    void takeTag();

    std::string text_;
    vondi::TextStyle style_;
    vondi::Argb ink_;
    vondi::DocTag* tag_ = nullptr;
    // The accessible carries the painted text as its name.
    bool named_ = false;
    engine::Subscription scopeListener_;
    // Made once and kept until the style, direction or screen changes.
    mutable Glib::RefPtr<Pango::Layout> layout_;
    mutable int textMinimum_ = 0;
    mutable int textNatural_ = 0;
    mutable int textHeight_ = 0;
};

class ScopeChips : public Gtk::Box {
public:
    static constexpr int kFolded = 8;

    // The loose leaf children first (one group without parent), then one
    // group per child that has children, with every leaf under it, depth first.
    static std::vector<ScopeGroup> groupsOf(const vondi::LineItem& item);
    // A leaf's name (its id without one), and " · " with its cost when it has one.
    static std::string chipLabel(const vondi::LineItem& leaf);

    // expanded builds every chip at once; onExpanded hears of a press on "+N more".
    ScopeChips(vondi::LineItemPtr group, std::function<void(const std::string& lineItemId)> onOpenItem,
               bool expanded = false, std::function<void()> onExpanded = nullptr);
    ~ScopeChips() override;

    bool expanded() const { return expanded_; }

private:
    // A scope group by its leaf count; its leaves are gathered only as shown.
    struct ChipGroup {
        vondi::LineItemPtr parent;
        int leafCount = 0;
    };
    static std::vector<ChipGroup> chipGroupsOf(const vondi::LineItem& item);
    std::vector<vondi::LineItemPtr> leavesOf(const ChipGroup& part, int limit) const;
    bool anchored() const;
    void rebuild();
    Gtk::Widget* chip(const vondi::LineItem& leaf);

    vondi::LineItemPtr group_;
    std::function<void(const std::string&)> onOpenItem_;
    std::vector<ChipGroup> chipGroups_;
    bool expanded_ = false;
    std::function<void()> onExpanded_;
    BuiltTheme built_;
    bool builtOnce_ = false;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
