#pragma once

// A row of chips that wraps onto further lines when the width runs out, each
// line centred across and aligned to the start or the end. Natural width:
// every chip on one line.

#include "vondi_common/widgets/document/doc_layout.h"

#include <gtkmm/enums.h>

#include <string>

namespace quillory {

class LineItemWrapRow : public vondi::DocLayout {
public:
    LineItemWrapRow(const std::string& name, int spacing, int lineSpacing, Gtk::Align align = Gtk::ALIGN_START);
    void append(Gtk::Widget& child);

protected:
    int arrange(int width, std::vector<Place>* places) const override;
    void widths(int& minimum, int& natural) const override;

private:
    int spacing_;
    int lineSpacing_;
    Gtk::Align align_;
};

}  // namespace quillory
