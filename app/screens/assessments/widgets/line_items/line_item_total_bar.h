#pragma once

// The totals strip under (or above) a line-item list: the count, the total
// before and after tax, the cost before margin and the margin or markup.

#include "app/screens/assessments/widgets/line_items/line_item_total_texts.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

namespace quillory {

class LineItemTotalBar : public engine::ui::View<Gtk::Box> {
public:
    LineItemTotalBar(engine::Ref ref, LineItemTotalBarInputs inputs);
    ~LineItemTotalBar() override;

    void setInputs(LineItemTotalBarInputs inputs);
    const LineItemTotalBarInputs& inputs() const { return inputs_; }

private:
    void onMount() override;
    void rebuild();

    LineItemTotalBarInputs inputs_;
};

}  // namespace quillory
