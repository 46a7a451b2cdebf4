#pragma once

// Small clients of the drawing and file viewers: the parsed form of a CAD
// drawing, the preview of an e-mail message file, filing drawing candidates
// as a component, and bringing a file's take-off up to date with its marks.

#include "app/models/takeoff_records.h"
#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

struct CadDrawingSheet {
    std::int64_t page = 0;
    std::string name;
    double centerX = 0;
    double centerY = 0;
    double viewWidth = 0;
    double viewHeight = 0;
    std::optional<double> paperWidthMm;
    std::optional<double> paperHeightMm;
    std::optional<double> scaleDenominator;
    std::vector<std::string> frozenLayers;

    static CadDrawingSheet fromJson(const vondi::Json& json);
    vondi::Json toJson() const;
};

struct CadDrawingLayer {
    std::string name;
    std::int64_t entityCount = 0;
    bool plots = true;
    std::int64_t colorIndex = 0;
    bool locked = false;

    static CadDrawingLayer fromJson(const vondi::Json& json);
    vondi::Json toJson() const;
};

struct CadDrawing {
    std::string id;
    std::string name;
    std::string dxfPath;
    std::int64_t dxfBytes = 0;
    std::vector<CadDrawingSheet> sheets;
    std::vector<CadDrawingLayer> layers;

    // Where the DXF data is read: the REST base, "/go-api" and the path's
    // pieces. Only the path part of dxfPath counts, and pieces that would
    // climb out ("..", ".") are dropped, so it stays below "/go-api" on the
    // REST origin.
    std::string dxfUrl() const;
    static CadDrawing fromJson(const vondi::Json& json);
};

struct MsgAttachment {
    std::string name;
    std::string contentType;
    std::int64_t size = 0;

    static MsgAttachment fromJson(const vondi::Json& json);
};

struct MsgPreview {
    std::string subject;
    std::string from;
    std::string to;
    std::string cc;
    std::string date;
    std::string body;
    std::string bodyFormat = "text";
    std::vector<MsgAttachment> attachments;

    bool isMarkdown() const { return bodyFormat == "markdown"; }
    static MsgPreview fromJson(const vondi::Json& json);
};

// Filing chosen drawing candidates as one wall component.
struct ComponentFiling {
    std::int64_t pageNumber = 0;
    std::vector<std::string> keys;
    std::string name;
    std::string mark;
    std::vector<std::string> lineItemIds;
    WallNature nature;
    std::optional<double> heightMM;

    vondi::Json toJson() const;
};

struct ComponentFilingResult {
    bool success = false;
    std::vector<FiledComponent> filed;
    std::vector<FiledComponent> alreadyFiled;
    std::string message;

    static ComponentFilingResult fromJson(const vondi::Json& json);
};

struct TakeoffTypes {
    std::vector<TakeoffType> types;
    std::string message;

    // "assessmentId" is a required text.
    static TakeoffTypes fromJson(const vondi::Json& json);
};

struct TakeoffLineItemChange {
    std::string name;
    std::string unit;
    double before = 0;
    double after = 0;
    double costBefore = 0;
    double costAfter = 0;
    std::string reason;

    static TakeoffLineItemChange fromJson(const vondi::Json& json);
};

// The new marks the update handed to the agent.
struct TakeoffSentToOxa {
    std::vector<std::string> markIds;
};

struct TakeoffUpdateResult {
    std::vector<TakeoffLineItemChange> changes;
    std::optional<TakeoffSentToOxa> sentToOxa;
    std::int64_t unchanged = 0;

    static TakeoffUpdateResult fromJson(const vondi::Json& json);
};

class CadDrawingsApi {
public:
    explicit CadDrawingsApi(std::shared_ptr<vondi::HttpClientWrapper> http);
    engine::Future<CadDrawing> getDrawing(std::string fileId) const;

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

class MsgPreviewApi {
public:
    explicit MsgPreviewApi(std::shared_ptr<vondi::HttpClientWrapper> http);
    engine::Future<MsgPreview> getPreview(std::string assessmentId, std::string fileId) const;

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

class DrawingComponentsApi {
public:
    explicit DrawingComponentsApi(std::shared_ptr<vondi::HttpClientWrapper> http);
    engine::Future<ComponentFilingResult> fileComponents(std::string assessmentId, std::string fileId,
                                                         ComponentFiling filing) const;
    engine::Future<TakeoffTypes> takeoffTypes(std::string assessmentId) const;

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

class TakeoffApi {
public:
    explicit TakeoffApi(std::shared_ptr<vondi::HttpClientWrapper> http);
    engine::Future<TakeoffUpdateResult> update(std::string assessmentId, std::string fileId) const;

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
