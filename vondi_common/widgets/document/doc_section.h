#pragma once

// A collapsible card: a header button (icon, title, count pill, summary while
// collapsed, badge, turning chevron) over a body that is built only while
// the section is open.

#include "engine/async/listenable.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/expander.h>
#include <gtkmm/revealer.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class DrawingArea;
}

namespace vondi {

class DocText;

// The expanded flag of one expandable region, with listeners. A host that
// opens or closes a section itself hands one in.
class DocExpansionController {
public:
    explicit DocExpansionController(bool expanded = false) : expanded_(expanded) {}
    bool expanded() const { return expanded_; }
    void expand() { set(true); }
    void collapse() { set(false); }
    [[nodiscard]] engine::Subscription listen(std::function<void()> listener) {
        return changed_.addListener(std::move(listener));
    }
    void dispose() { disposed_ = true; }
    bool disposed() const { return disposed_; }

private:
    void set(bool expanded);
    bool expanded_;
    bool disposed_ = false;
    engine::ChangeNotifier changed_;
};

struct DocSectionInputs {
    std::string title;
    // Builds the body's children (managed); called only while expanded.
    std::function<std::vector<Gtk::Widget*>()> children;
    std::optional<std::string> summary;
    std::optional<int> count;
    std::optional<char32_t> icon;
    Gtk::Widget* badge = nullptr;  // managed, taken over
    bool initiallyExpanded = false;
    std::shared_ptr<DocExpansionController> controller;
    double spacing = 12;
};

class DocSection : public DocBox {
public:
    explicit DocSection(DocSectionInputs inputs);
    ~DocSection() override;
    // Later inputs: texts, the body's builder and the controller may change.
    void setInputs(DocSectionInputs inputs);

    // The controller the section follows (its own one is made here when none).
    DocExpansionController& controller();
    bool expanded() { return controller().expanded(); }
    Gtk::Expander& header() { return header_; }
    Gtk::Revealer& revealer() { return revealer_; }
    // The body, or null while it is not built.
    Gtk::Widget* body() { return body_; }
    DocText& title() { return *title_; }
    // The summary text, or null.
    DocText* summary() { return summary_; }
    // The count pill, or null.
    Gtk::Widget* countPill() { return pill_; }
    // The chevron's turn, 0 collapsed to 1 expanded: how far the region is
    // revealed (the revealer's progress, read on each frame while it moves).
    double chevronTurn() const;

private:
    class Heading;
    void follow();
    void sync();
    void buildBody();
    void restyle(const AppThemeData& theme);
    bool drawChevron(const Cairo::RefPtr<Cairo::Context>& cr);
    void animateChevron();

    DocSectionInputs inputs_;
    std::shared_ptr<DocExpansionController> own_;
    DocExpansionController* following_ = nullptr;
    engine::Subscription controllerListener_;
    Gtk::Expander header_;
    Gtk::Box headerRow_;
    Gtk::Widget* icon_ = nullptr;
    Heading* heading_ = nullptr;
    DocText* title_ = nullptr;
    DocText* summary_ = nullptr;
    DocBox* pill_ = nullptr;
    Gtk::Label* pillLabel_ = nullptr;
    Gtk::DrawingArea* chevron_ = nullptr;
    Gtk::Revealer revealer_;
    // The revealer's inner window, held past its unrealize (see the realize handler).
    Glib::RefPtr<Gdk::Window> revealerInner_;
    Gtk::Widget* body_ = nullptr;
    guint tick_ = 0;
    Argb chevronInk_ = 0;
    bool syncing_ = false;
    std::unique_ptr<DocThemeFollow> follow_;
};

}  // namespace vondi
