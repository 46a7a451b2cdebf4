#pragma once

// How a project runs (construction, software or office work): it picks the
// task types a project offers, and is sent when a project is created.

#include <array>
#include <cstdint>
#include <string_view>

namespace vondi {

class ProjectOperatingType {
public:
    enum Value : std::uint8_t { construction, software, office };

    constexpr ProjectOperatingType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "CONSTRUCTION", "SOFTWARE", "OFFICE"
    constexpr std::string_view wireText() const {
        switch (v_) {
            case software:
                return "SOFTWARE";
            case office:
                return "OFFICE";
            case construction:
                break;
        }
        return "CONSTRUCTION";
    }

    static constexpr std::array<ProjectOperatingType, 3> values() { return {construction, software, office}; }

private:
    Value v_;
};

}  // namespace vondi
