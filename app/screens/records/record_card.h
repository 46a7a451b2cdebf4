#pragma once

// The card of one voice record in the records list or grid: title, date,
// size and duration, a "Summary" pill and the processing or failed status.
// A tap opens the record.

#include "app/screens/records/record_item.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

namespace vondi {
enum class EntityCardLayout;
}

namespace quillory {

class RecordCard : public engine::ui::View<Gtk::Box> {
public:
    RecordCard(engine::Ref ref, RecordItem record, vondi::EntityCardLayout layout);

    // "/records/<assessmentFileId>", the id percent-encoded.
    static std::string locationOf(const RecordItem& record);
    // Goes to the record with the item as the route's extra.
    void open();

private:
    void build(vondi::EntityCardLayout layout);

    RecordItem record_;
};

}  // namespace quillory
