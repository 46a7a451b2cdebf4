/*
 * Turns the two block enums into qualified names by using the enum value as an index, so each
 * table must keep the declaration order of its enum: lastChange has the value 1 and reads the
 * second entry.
 */
#include "app/screens/assessments/widgets/takeoff_detail/section_order.h"

namespace quillory {

std::string toString(DetailBlock block) {
    static const char* const names[] = {"header",       "lastChange", "questions",   "messages", "quantity",
                                        "measurements", "cost",       "assumptions", "scope",    "notes",
                                        "explain",      "asWritten",  "related"};
    return std::string("DetailBlock.") + names[static_cast<int>(block)];
}

std::string toString(GroupBlock block) {
    static const char* const names[] = {"summary",  "evidence",    "questions", "messages",
                                        "children", "assumptions", "explain",   "scope"};
    return std::string("GroupBlock.") + names[static_cast<int>(block)];
}

}  // namespace quillory
