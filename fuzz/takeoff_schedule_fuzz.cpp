// Input: a JSON object, a NUL byte, then entry texts one per line. The
// object's "component", "face" and "mark" are read as the service sends them;
// the lines (made valid UTF-8, as an entry holds) fill the card's entries
// in order. Save must give a message or an
// edit whose body serialises; the schedule texts must not crash.

#include "app/screens/assessments/tender/widgets/component_properties_edit.h"
#include "app/screens/assessments/tender/widgets/takeoff_schedule_figures.h"

#include <glib.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

// Entries hold valid UTF-8 only, as a text entry gives it.
std::vector<std::string> lines(std::string raw) {
    gchar* valid = g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size()));
    std::string text(valid);
    g_free(valid);
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

void scheduleTexts(const quillory::TakeoffScheduleMark& mark) {
    (void)quillory::formatScheduleValue(mark.value);
    (void)quillory::formatScheduleValue(mark.drawingAreaM2);
    (void)quillory::scheduleRepeatMessage(mark);
    (void)quillory::scheduleChevronTooltip(mark);
    (void)quillory::scheduleDrawKind(mark);
    (void)quillory::scheduleSwatchColour(mark.name);
    if (mark.component && mark.component->section) (void)quillory::scheduleSectionFigure(*mark.component->section);
    if (mark.component && mark.component->z) (void)quillory::scheduleHeightFigure(*mark.component->z);
    for (const auto& q : mark.derived) (void)quillory::formatScheduleValue(q.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\0');
    const std::string head = input.substr(0, cut);
    const std::vector<std::string> texts = lines(cut == std::string::npos ? std::string() : input.substr(cut + 1));

    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        (void)quillory::formatScheduleValue(value);
        (void)quillory::entryFigure(value);
    }

    vondi::Json json;
    try {
        json = vondi::Json::parse(head);
    } catch (const std::exception&) {
        return 0;
    }
    if (!json.is_object()) return 0;

    if (const vondi::Json* mark = json.findMember("mark")) {
        try {
            scheduleTexts(quillory::TakeoffScheduleMark::fromJson(*mark));
        } catch (const std::exception&) {
        }
    }

    quillory::ComponentPropertiesInputs in;
    try {
        if (const vondi::Json* component = json.findMember("component")) {
            in.component = quillory::TakeoffComponentFacts::fromJson(*component);
        }
        if (const vondi::Json* face = json.findMember("face")) in.face = quillory::TwinFace::fromEvent(*face);
    } catch (const std::exception&) {
        return 0;
    }
    in.kind = in.component.kind;
    in.typeMark = in.component.mark;
    in.markIds = {"m1", "m2"};
    in.mixedBuildUps = json.findMember("mixed") != nullptr;

    quillory::ComponentPropertiesEntries entries = quillory::initialEntries(in);
    std::size_t next = 0;
    auto take = [&](std::string& into) {
        if (next < texts.size()) into = texts[next++];
    };
    for (auto& thickness : entries.thicknesses) take(thickness);
    take(entries.height);
    take(entries.base);
    take(entries.element);
    take(entries.side);
    take(entries.from);
    take(entries.to);
    take(entries.reason);
    for (auto& opening : entries.openings) {
        take(opening.height);
        take(opening.sill);
    }
    take(entries.frameWidth);
    take(entries.frameHeight);
    take(entries.frameDepth);
    take(entries.framePanels);
    take(entries.frameLayer);
    entries.scope = texts.size() % 2 ? quillory::ComponentPropertiesScope::type : quillory::ComponentPropertiesScope::marks;

    const auto outcome = quillory::buildComponentEdit(in, entries);
    if (const auto* edit = std::get_if<quillory::ComponentPropertiesEdit>(&outcome)) {
        const std::string body = edit->toJson().dump();
        if (body.empty()) __builtin_trap();
    } else if (std::get<std::string>(outcome).empty()) {
        __builtin_trap();
    }
    return 0;
}
