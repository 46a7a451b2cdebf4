#pragma once

// Label/value rows, folded after an optional preview: side by side from
// 420 px, the label above its value under that.

#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_layout.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct DocFieldRow {
    std::string label;
    std::string value;
};

struct DocFieldRowsInputs {
    std::vector<DocFieldRow> rows;
    // Values are markdown prose.
    bool prose = false;
    std::optional<int> previewCount;
};

// The rows of one build: pairs of children (label, value), then the toggle.
class DocFieldRowsLayout : public DocLayout {
public:
    static constexpr int kSideBySide = 420;
    static constexpr int kLabelColumn = 140;
    DocFieldRowsLayout(int rows, bool toggle);
    // The y of the rule under each shown row that has one.
    std::vector<int> ruleTops() const;

protected:
    int arrange(int width, std::vector<Place>* places) const override;
    void widths(int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    int rows_;
    bool toggle_;
    mutable std::vector<int> rules_;
};

class DocFieldRows : public DocFoldedList {
public:
    explicit DocFieldRows(DocFieldRowsInputs inputs);
    void setRows(DocFieldRowsInputs inputs);

private:
    DocFoldedListInputs foldFor();
    DocFieldRowsInputs inputs_;
};

}  // namespace vondi
