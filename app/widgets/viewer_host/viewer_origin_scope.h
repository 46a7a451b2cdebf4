#pragma once

#include <string>
#include <vector>

namespace quillory {

// A viewer view whose web view is scoped to origins: its page's own, and these.
class ViewerOriginScope {
public:
    virtual void allowOnlyOrigins(std::vector<std::string> otherOrigins) = 0;

protected:
    ~ViewerOriginScope() = default;
};

}  // namespace quillory
