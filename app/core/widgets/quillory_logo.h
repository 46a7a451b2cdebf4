#pragma once

// The product logo with its name, as the app bar shows it on the primary colour.

#include <string>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

inline constexpr const char* kQuilloryLogoAsset = "assets/images/logo_small.png";

// A 32 px on-primary circle holding the bundle's small logo, then "Quillory"
// in on-primary, 20 px bold. Named "quillory_logo".
Gtk::Widget* makeQuilloryLogo(const engine::Ref& ref);
// The same with the image read from `imagePath` (tests and demos outside the bundle).
Gtk::Widget* makeQuilloryLogo(const engine::Ref& ref, const std::string& imagePath);


}  // namespace quillory
