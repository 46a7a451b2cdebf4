#pragma once

// The scale dialog of an image page: a denominator and a paper format, both
// needed, since an image has no physical size of its own.

#include "engine/async/future.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

struct ImageScaleChoice {
    double denominator = 0;
    std::string paperFormat;
};

// One entry per row of the paper table, in its order: the key and
// "<key>  (<w> x <h> mm)" with each side cut to whole millimetres.
const std::vector<std::pair<std::string, std::string>>& imageScalePaperEntries();

// The field's text as a number (blanks around it allowed); none when it is not one.
std::optional<double> parseScaleDenominatorText(std::string_view text);

// The dialog titled "Set Drawing Scale" over the nearest dialog layer. With
// hasScale it offers "Cancel" and closes on a tap outside; without, only
// "Apply" closes it. None when it closed without a choice.
engine::Future<std::optional<ImageScaleChoice>> showImageScaleDialog(Gtk::Widget& opener,
                                                                     std::optional<double> denominator,
                                                                     std::optional<std::string> paperFormat,
                                                                     bool hasScale);

}  // namespace quillory
