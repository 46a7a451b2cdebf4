#pragma once

// One line of a cost or quantity build-up: sign, label (with tags), amount.

#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vondi {

class DocText;

struct DocLedgerLineInputs {
    std::string sign;
    std::string label;
    std::string amount;
    std::vector<Gtk::Widget*> tags;  // managed, taken over
    std::function<void()> onTap;
    int depth = 0;
    bool isTotal = false;
    bool shaded = false;
    bool highlighted = false;
};

class DocLedgerLine : public Gtk::Box {
public:
    explicit DocLedgerLine(DocLedgerLineInputs inputs);
    ~DocLedgerLine() override;
    Gtk::Label& sign() { return sign_; }
    DocText& label() { return *label_; }
    Gtk::Label& amount() { return amount_; }
    DocBox& surface() { return surface_; }
    // The row inside the surface (indented by depth).
    Gtk::Box& row() { return row_; }
    // The tappable area, or null.
    Gtk::Widget* tapArea() { return tap_; }

private:
    void restyle(const AppThemeData& theme);
    DocLedgerLineInputs inputs_;
    DocBox surface_;
    Gtk::Box row_;
    Gtk::Label sign_;
    DocText* label_ = nullptr;
    Gtk::Label amount_;
    Gtk::Widget* tap_ = nullptr;
    std::unique_ptr<DocThemeFollow> follow_;
};

}  // namespace vondi
