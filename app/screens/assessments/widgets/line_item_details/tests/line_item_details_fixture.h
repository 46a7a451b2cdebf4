#pragma once

// The recorded details blocks in a signed-in window with a dialog layer, built
// from a context whose callbacks record what they were given.

#include "app/screens/assessments/widgets/line_item_details/line_item_details_context.h"
#include "app/screens/assessments/widgets/line_items/tests/dialogs/dialog_fixture.h"
#include "vondi_common/theme/app_theme.h"

#include <string>
#include <vector>

namespace quillory::details_testing {

using dialog_testing::Json;
using dialog_testing::LineItemPtr;
using testing_support::findAllByName;
using testing_support::findByName;

class DetailsBlocksTest : public dialog_testing::DialogTest {
protected:
    void SetUp() override;

    // Ready future unless holdUpdates: then each waits for releaseUpdate().
    LineItemDetailsContext context(const LineItemPtr& item);
    // Shows block (managed) in the window's content, opening the window first.
    Gtk::Widget& place(Gtk::Widget* block, bool dark = false);
    void releaseUpdate();
    // Gives the window the focus straight (the shared display's focus may be
    // elsewhere), then presses Tab until the widget named name has it.
    bool tabTo(const std::string& name);

    // The visible label texts under root, in tree order.
    static std::vector<std::string> labels(Gtk::Widget& root);
    static std::vector<std::string> labelsNamed(Gtk::Widget& root, const std::string& name);
    static vondi::Argb inkOf(Gtk::Widget& widget);
    bool dialogOpen() const { return layer && layer->openDialogs() > 0; }
    const vondi::AppThemeData& theme() const { return theme_; }

    std::vector<std::string> updates;  // each change map as JSON text
    bool holdUpdates = false;

private:
    vondi::AppThemeData theme_;
    std::vector<engine::Completer<void>> held_;
};

}  // namespace quillory::details_testing
