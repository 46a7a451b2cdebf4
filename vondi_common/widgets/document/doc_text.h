#pragma once

// A text that may hold internal record ids: each resolves through the
// nearest DocReferences into plain words or a link that runs the reference's
// action. The text is never read as markup.

#include "engine/async/subscription.h"
#include "vondi_common/widgets/document/doc_text_spans.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <vector>

namespace vondi {

enum class DocTextOverflow { clip, ellipsis };

struct DocTextOptions {
    std::optional<TextStyle> style;
    std::optional<int> maxLines;
    std::optional<DocTextOverflow> overflow;
    std::optional<Pango::Alignment> textAlign;
    // A colour over the whole text, for callers that colour by role.
    std::optional<Argb> color;
    friend bool operator==(const DocTextOptions&, const DocTextOptions&) = default;
};

// What one link's click runs; a build makes one per link shown and the next
// build disposes them.
class DocLinkRecognizer {
public:
    explicit DocLinkRecognizer(std::function<void()> onTap) : onTap_(std::move(onTap)) {}
    void fire() const;
    void dispose() { onTap_ = nullptr; }

private:
    std::function<void()> onTap_;
};

class DocText : public Gtk::EventBox {
public:
    explicit DocText(std::string text, DocTextOptions options = {});
    DocText(std::vector<DocTextPart> parts, DocTextOptions options);
    ~DocText() override;

    void setText(std::string text);
    void setParts(std::vector<DocTextPart> parts);
    void setOptions(DocTextOptions options);
    // Builds again from the inputs and the current scope.
    void rebuild();

    Gtk::Label& label() { return label_; }
    std::string visibleText() const { return spans_.text(); }
    const DocSpanList& spans() const { return spans_; }
    std::size_t recognizerCount() const { return recognizers_.size(); }
    int buildCount() const { return builds_; }
    // The link's byte range in the visible text.
    std::pair<unsigned, unsigned> linkRange(int link) const;
    int focusedLink() const { return focusedLink_; }

protected:
    bool on_focus(Gtk::DirectionType direction) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_hierarchy_changed(Gtk::Widget* previous) override;

private:
    bool pointerEvent(GdkEvent* event);
    int linkAt(GdkWindow* window, double x, double y) const;
    void applyScope();
    void updateCursor(GdkWindow* window, int link);

    std::vector<DocTextPart> parts_;
    DocTextOptions options_;
    Gtk::Label label_;
    DocSpanList spans_;
    std::vector<std::pair<unsigned, unsigned>> linkRanges_;
    std::vector<std::unique_ptr<DocLinkRecognizer>> recognizers_;
    std::shared_ptr<const DocResolve> resolve_;
    engine::Subscription scopeListener_;
    engine::Subscription themeListener_;
    int builds_ = 0;
    int pressedLink_ = -1;
    int hoverLink_ = -1;
    int focusedLink_ = -1;
    bool selectable_ = false;
};

}  // namespace vondi
