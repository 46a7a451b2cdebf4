#pragma once

// A typed part of a theme that the toolkit does not know: found by its type,
// interpolated while the theme animates from one brightness to the other.

#include <memory>
#include <typeindex>

namespace vondi {

class ThemeExtension : public std::enable_shared_from_this<ThemeExtension> {
public:
    virtual ~ThemeExtension() = default;
    // The type a theme stores the extension under (a constant subclass keeps its base's).
    virtual std::type_index type() const = 0;
    // The extension at t between this one and other (the other theme's under the same type).
    virtual std::shared_ptr<const ThemeExtension> lerp(const ThemeExtension* other, double t) const = 0;
    virtual bool equals(const ThemeExtension& other) const = 0;

protected:
    std::shared_ptr<const ThemeExtension> self() const { return shared_from_this(); }
};

using ThemeExtensionPtr = std::shared_ptr<const ThemeExtension>;

}  // namespace vondi
