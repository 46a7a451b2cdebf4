#pragma once

// A toned notice box: icon, title, body, an extra child and actions.

#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tone.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class DocText;

struct DocCalloutInputs {
    DocTone tone = DocTone::neutral;
    std::optional<std::string> title;
    std::optional<std::string> body;
    Gtk::Widget* child = nullptr;             // managed, taken over
    std::vector<Gtk::Widget*> actions;        // managed, taken over
};

class DocCallout : public DocBox {
public:
    explicit DocCallout(DocCalloutInputs inputs);
    ~DocCallout() override;
    DocText* title() { return title_; }
    DocText* body() { return body_; }

private:
    void restyle(const AppThemeData& theme);
    DocTone tone_;
    Gtk::Widget* icon_ = nullptr;
    DocText* title_ = nullptr;
    DocText* body_ = nullptr;
    std::unique_ptr<DocThemeFollow> follow_;
};

}  // namespace vondi
