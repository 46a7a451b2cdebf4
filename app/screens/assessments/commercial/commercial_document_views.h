#pragma once

// The register's drawn pieces: the status pill, one dense row, the inspector
// pane and its placeholder. Stateless: the tab makes new ones when the
// register or the selection changes (a row only restyles its selection).

#include "app/services/providers/commercial_document_replies.h"

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>

namespace quillory {

// Hidden, taking no space, when its text is empty.
class CommercialStatusChip : public Gtk::Label {
public:
    CommercialStatusChip(const Gtk::Widget& themed, const CommercialDocument& document);
};

// Named "commercial-row-<id>"; its parts "-title", "-chip", "-subtitle", "-total".
class CommercialDocumentRow : public Gtk::EventBox {
public:
    CommercialDocumentRow(const Gtk::Widget& themed, const CommercialDocument& document,
                          const std::optional<std::string>& currency, bool selected, std::function<void()> onTap);
    void setSelected(bool selected);
    bool selected() const { return selected_; }

private:
    bool selected_ = false;
};

// Named "commercial-inspector"; facts "commercial-fact-<label>" with "-value";
// buttons "commercial-inspector-open" and "commercial-inspector-compare".
class CommercialDocumentInspector : public Gtk::ScrolledWindow {
public:
    CommercialDocumentInspector(const Gtk::Widget& themed, const CommercialDocument& document,
                                const std::optional<std::string>& currency, const std::string& primaryLabel,
                                std::function<void()> onOpen, std::function<void()> onCompare = {});
};

class CommercialInspectorPlaceholder : public Gtk::Box {
public:
    explicit CommercialInspectorPlaceholder(const Gtk::Widget& themed);
};

}  // namespace quillory
