// Byte-driven edits of a persistent list against a plain vector: after every
// step the newest list has the vector's size and the changed item, at the end
// it reads as the vector does, and every earlier version still reads as it
// did when it was made.

#include "fuzz/fuzz_require.h"
#include "vondi_common/utils/persistent_vector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using List = vondi::PersistentVector<std::string>;

void check(const List& list, const std::vector<std::string>& model, const char* what) {
    fuzzing::require(list->size() == model.size(), what, "size");
    std::size_t i = 0;
    for (const std::string& item : *list) {
        fuzzing::require(i < model.size() && item == model[i], what, "item " + std::to_string(i));
        fuzzing::require(list[i] == item, what, "index " + std::to_string(i));
        ++i;
    }
    fuzzing::require(i == model.size(), what, "iteration length");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::pair<List, std::vector<std::string>>> versions;
    List list;
    std::vector<std::string> model;
    std::size_t at = 0;
    std::size_t touched = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const std::uint8_t op = next();
        const std::string value(next() % 40, static_cast<char>('a' + op % 26));
        switch (op % 4) {
            case 0:
            case 1:
                list = list.pushBack(value);
                model.push_back(value);
                touched = model.size() - 1;
                break;
            case 2:
                if (!model.empty()) {
                    const std::size_t i = (next() * 256u + next()) % model.size();
                    list = list.set(i, value);
                    model[i] = value;
                    touched = i;
                }
                break;
            case 3: {
                // A fresh list made from the vector, or a step back to an earlier version.
                if (op & 0x80 || versions.empty()) {
                    list = vondi::makePersistentVector(model);
                } else {
                    const auto& [earlier, earlierModel] = versions[next() % versions.size()];
                    list = earlier;
                    model = earlierModel;
                }
                check(list, model, "restored");
                break;
            }
        }
        fuzzing::require(list->size() == model.size(), "newest", "size");
        if (!model.empty()) {
            touched = std::min(touched, model.size() - 1);
            fuzzing::require(list[touched] == model[touched], "newest", "changed item");
        }
        if (versions.size() < 64 && model.size() % 4 == 0) versions.emplace_back(list, model);
    }
    check(list, model, "newest");
    for (const auto& [earlier, earlierModel] : versions) check(earlier, earlierModel, "earlier version");
    return 0;
}
