#pragma once

// DXF text written for the viewer's tests, benchmark and demo: two sheets
// side by side (sheet 1 around x 0..100, sheet 2 around x 200..300), each
// with the entity kinds the CAD page draws and a door block inserted once.

#include "vondi_common/utils/json.h"

#include <string>

namespace dxf_fixture {

class DxfWriter {
public:
    DxfWriter& group(int code, const std::string& value) {
        text_ += std::to_string(code);
        text_ += '\n';
        text_ += value;
        text_ += '\n';
        return *this;
    }
    DxfWriter& group(int code, double value) { return group(code, number(value)); }
    DxfWriter& entity(const char* type, const std::string& handle, const char* layer) {
        group(0, type);
        if (!handle.empty()) group(5, handle);
        return group(8, layer);
    }
    DxfWriter& line(const std::string& handle, const char* layer, double x1, double y1, double x2, double y2) {
        return entity("LINE", handle, layer).group(10, x1).group(20, y1).group(11, x2).group(21, y2);
    }
    std::string take() { return std::move(text_); }

private:
    static std::string number(double value) {
        std::string out = std::to_string(value);
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.') out.pop_back();
        return out;
    }
    std::string text_;
};

// The sheet at offsetX: a room outline, a wall line, a column, an arch, two
// notes and a door; handles start with prefix.
inline void writeSheet(DxfWriter& dxf, double offsetX, const std::string& prefix) {
    dxf.line(prefix + "1", "WALLS", offsetX + 10, 50, offsetX + 90, 50);
    dxf.entity("LWPOLYLINE", prefix + "2", "WALLS").group(90, "4").group(70, "1");
    for (auto [x, y] : {std::pair{10.0, 10.0}, {90.0, 10.0}, {90.0, 90.0}, {10.0, 90.0}}) {
        dxf.group(10, offsetX + x).group(20, y);
    }
    dxf.entity("CIRCLE", prefix + "3", "COLUMNS").group(10, offsetX + 30).group(20, 30).group(40, 5);
    dxf.entity("ARC", prefix + "4", "WALLS").group(10, offsetX + 70).group(20, 70).group(40, 10).group(50, 0).group(51, 180);
    dxf.entity("TEXT", prefix + "5", "NOTES").group(10, offsetX + 15).group(20, 80).group(40, 4).group(1, "Room " + prefix);
    dxf.entity("MTEXT", prefix + "6", "NOTES").group(10, offsetX + 15).group(20, 20).group(40, 3).group(1, "Note\\Pline two");
    dxf.entity("INSERT", prefix + "7", "DOORS").group(2, "DOOR").group(10, offsetX + 50).group(20, 10);
}

// A whole drawing; extraLines more wall lines make it as large as a test needs.
inline std::string twoSheetDxf(size_t extraLines = 0) {
    DxfWriter dxf;
    dxf.group(0, "SECTION").group(2, "BLOCKS");
    dxf.group(0, "BLOCK").group(8, "0").group(2, "DOOR").group(70, "0").group(10, 0.0).group(20, 0.0).group(3, "DOOR");
    dxf.line("", "0", 0, 0, 8, 0);
    dxf.entity("ARC", "", "0").group(10, 0.0).group(20, 0.0).group(40, 8).group(50, 0).group(51, 90);
    dxf.group(0, "ENDBLK").group(8, "0");
    dxf.group(0, "ENDSEC");
    dxf.group(0, "SECTION").group(2, "ENTITIES");
    writeSheet(dxf, 0, "A");
    writeSheet(dxf, 200, "B");
    for (size_t i = 0; i < extraLines; ++i) {
        const double x = static_cast<double>(i % 1000) * 0.1, y = static_cast<double>(i / 1000 % 100);
        dxf.line("C" + std::to_string(i), "GRID", 200 + x, y, 200 + x + 0.05, y + 0.5);
    }
    dxf.group(0, "ENDSEC").group(0, "EOF");
    return dxf.take();
}

// The drawing object a host hands the CAD view for twoSheetDxf at dxfUrl.
inline vondi::Json twoSheetDrawing(const std::string& dxfUrl, const std::string& authorization) {
    using vondi::Json;
    auto sheet = [](int page, const char* name, double centerX) {
        return Json::object({{"page", page}, {"name", name}, {"centerX", centerX}, {"centerY", 50},
                             {"viewWidth", 110}, {"viewHeight", 110}});
    };
    Json second = sheet(2, "Level 1", 250);
    second["frozenLayers"] = Json::array({"NOTES"});
    return Json::object({{"name", "Two sheets"},
                         {"dxfUrl", dxfUrl},
                         {"authorization", authorization},
                         {"initialSheet", 1},
                         {"sheets", Json::array({sheet(1, "Ground floor", 50), second})},
                         {"layers", Json::array()},
                         {"theme", Json::object({{"bg", "#ffffff"}, {"fg", "#1f2328"}, {"panel", "#f6f8fa"},
                                                 {"border", "#d0d7de"}, {"accent", "#0969da"}, {"muted", "#59636e"},
                                                 {"error", "#cf222e"}, {"warn", "#9a6700"}})}});
}

}  // namespace dxf_fixture
