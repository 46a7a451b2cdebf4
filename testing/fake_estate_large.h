#pragma once

// The large estate (run-fakes with QUILLORY_FAKES_ESTATE=large, and the
// stall bench): one flood-damage assessment at the sizes a big job reaches
// (10,000 line items in 500 groups, 300 photos, a 60-page drawing with 5,000
// saved marks, an agent chat of 2,000 messages with 500 tool entries), its
// reinstatement tender with the same line items and drawing (the tender
// page's Line Items tab and measure mode), and 2,000 more assessments on the
// dashboard. Generated from a few loops, so a
// start of the fakes seeds it in well under a second of its own.

#include "vondi_common/utils/json.h"

#include <cstddef>
#include <vector>

namespace testing_support {

struct EstateAssessment;
struct FakeEstate;
class FakeStorage;
class FakeStore;

inline constexpr const char* largeAssessmentId = "asm-large";
inline constexpr const char* largeTenderId = "asm-large-tender";
inline constexpr std::size_t largeDrawingPages = 60;
// The marks of the drawing's first page; the other pages share the rest of the 5,000.
inline constexpr std::size_t largeFirstPageMarks = 2500;
inline constexpr std::size_t largeDashboardAssessments = 2000;

// asm-large itself, and its tender (no photos, no chat).
EstateAssessment largeAssessment();
EstateAssessment largeTenderAssessment();
// Adds asm-large, asm-large-tender and the 2,000 dashboard assessments (asm-lg-1 ...) to estate.
void addLargeEstate(FakeEstate& estate);

// asm-large's drawn bytes (its drawing, page images and photos) put into
// storage, drawn on several threads at once: seedStore then leaves out what
// storage holds already, so a start spends a fraction of the time on them.
void putLargeEstateBytes(const FakeEstate& estate, FakeStorage& storage);

// asm-large's chat transcript as the agent service keeps it: 1,000 questions
// and 1,000 replies, 500 of the replies with a finished tool entry.
std::vector<vondi::Json> largeChatTranscript();
// The agent session the damage page's chat finds for asm-large, written
// into the store the agent service reads its sessions from (before it reads
// them), unless the store holds it already.
void seedLargeChat(FakeStore& store);

}  // namespace testing_support
