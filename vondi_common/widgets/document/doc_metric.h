#pragma once

// Metric tiles: a labelled figure, and the grid of equal columns they sit in.

#include "vondi_common/widgets/document/doc_layout.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

namespace vondi {

struct DocMetricInputs {
    std::string label;
    std::string value;
    std::optional<std::string> caption;
    std::optional<std::string> valueKey;
    bool emphasized = false;
};

class DocMetric : public DocBox {
public:
    explicit DocMetric(DocMetricInputs inputs);
    ~DocMetric() override;
    Gtk::Label& label() { return label_; }
    Gtk::Label& value() { return value_; }
    // Null when the caption is blank.
    Gtk::Label* caption() { return caption_.get_parent() ? &caption_ : nullptr; }

private:
    void restyle(const AppThemeData& theme);
    bool emphasized_;
    Gtk::Box column_;
    Gtk::Label label_;
    Gtk::Label value_;
    Gtk::Label caption_;
    std::unique_ptr<DocThemeFollow> follow_;
};

// Tiles in equal columns: as many of at least minTileWidth as the width
// holds (10 px apart), at most maxColumns, at least one.
class DocMetricGrid : public DocLayout {
public:
    DocMetricGrid(double minTileWidth, int maxColumns);
    void append(Gtk::Widget& tile);

    static int columnsFor(double width, double minTileWidth, int maxColumns);
    static double tileWidthFor(double width, int columns);

protected:
    int arrange(int width, std::vector<Place>* places) const override;
    void widths(int& minimum, int& natural) const override;

private:
    double minTileWidth_;
    int maxColumns_;
};

}  // namespace vondi
