/*
 * Returns three fixed JSON texts, each describing a screen as a tree of nodes under
 * components.root. A node's "$" tells its kind: "widget" nests further nodes through
 * args.children, "event" names what a press or an opened row sends, and "data" points at a value
 * by path. Nothing here parses or checks the text, so a missing bracket still compiles and shows
 * only when a reader parses it. The functions keep no state, can be called in any order, and
 * return pointers to string literals, which stay valid for the whole run and must not be freed.
 */
#include "testing/fake_structured_documents.h"

namespace testing_support {

// The figures and texts are written by hand to agree with each other, so a change to one usually
// needs a change elsewhere: the banner's two open questions are tasks t1 and t2, and the Photos
// metric of 3 matches the evidence row, the callout and the three ph-dm- names in the code block.
// The evidence value is given, not summed from its rows: 3 + 4 + 1 of 5 + 6 + 1 is 8 of 12, about
// 0.67, while the document says 0.62.
const char* structuredSummaryDocument() {
    // The raw string ends at the first closing parenthesis followed directly by a double quote, so
    // no text inside may end in a parenthesis just before its closing quote; "(seen from the
    // loft)." gets by because of its full stop. Line breaks may stand between JSON tokens but not
    // inside a quoted value. Optional arguments are left out on purpose in places: one Metric has
    // no value, one Badge no tone, and Divider no args at all.
    return R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": "Report", "args": {
  "title": "14 Elm Street storm damage", "subtitle": "Roof and ceiling damage after the storm of 3 March",
  "children": [
    {"$": "widget", "name": "StatusBanner", "args": {"tone": "warning", "title": "Two questions are open",
      "body": "The ceiling area and the tile size are assumed until they are confirmed on site."}},
    {"$": "widget", "name": "MetricGrid", "args": {"children": [
      {"$": "widget", "name": "Metric", "args": {"label": "Estimate", "value": "$4,870.00", "caption": "before tax"}},
      {"$": "widget", "name": "Metric", "args": {"label": "Line items", "value": "7"}},
      {"$": "widget", "name": "Metric", "args": {"label": "Photos", "value": "3", "caption": "all located"}},
      {"$": "widget", "name": "Metric", "args": {"label": "Open questions"}}]}},
    {"$": "widget", "name": "EvidenceQuality", "args": {"data": {"value": 0.62, "display": "62%", "rows": [
      {"label": "Photos", "count": 3, "total": 5}, {"label": "Measurements", "count": 4, "total": 6},
      {"label": "Drawings", "count": 1, "total": 1}]}}},
    {"$": "widget", "name": "Section", "args": {"title": "What happened", "subtitle": "From the site visit on 4 March",
      "children": [
        {"$": "widget", "name": "Paragraph", "args": {"spans": [
          {"text": "Wind lifted "}, {"text": "eleven tiles", "style": "bold"}, {"text": " above the bay; water reached the "},
          {"text": "bedroom ceiling", "style": "italic"}, {"text": " through the "}, {"text": "felt", "style": "code"},
          {"text": " (seen from the loft).", "style": "muted"}]}},
        {"$": "widget", "name": "BulletList", "args": {"items": ["Slipped tiles over the bay window",
          {"text": "A stain about **1.5 m** across on the bedroom ceiling"}, "Moss and leaves in the front gutter"]}},
        {"$": "widget", "name": "Paragraph", "args": {"text": "Formula: A = 3.2 × 2.4"}}]}},
    {"$": "widget", "name": "Tabs", "args": {"tabs": ["Damage", "Tasks", "Sources"], "children": [
      {"$": "widget", "name": "DamageList", "args": {"data": [
        {"id": "d1", "label": "Slipped roof tiles", "subtitle": "Front slope", "status": "OPEN", "priority": "high"},
        {"id": "d2", "label": "Ceiling water stain", "excerpt": "About 1.5 m across", "status": "IN_PROGRESS", "type": "Water"},
        {"id": "d3", "label": "Blocked gutter", "status": "DONE", "value": "$180.00"}],
        "onOpen": {"$": "event", "name": "openItem", "args": {}}}},
      {"$": "widget", "name": "ReviewTaskList", "args": {"data": [
        {"id": "t1", "label": "Confirm the ceiling area", "status": "TODO", "priority": "high", "assignee": "Ann"},
        {"id": "t2", "label": "Check the tile size", "status": "PENDING", "priority": "medium"},
        {"id": "t3", "label": "Send the report to the insurer", "status": "cancelled"}]}},
      {"$": "widget", "name": "CitationList", "args": {"data": [
        {"id": "c1", "label": "Site notes.txt", "excerpt": "Access through the side gate. Owner present."}]}}]}},
    {"$": "widget", "name": "Row", "args": {"gap": 16, "align": "center", "children": [
      {"$": "widget", "name": "KeyValueTable", "args": {"data": {"damageType": "Storm", "cause": "Wind", "zone": 2,
        "severity": "Moderate"}}},
      {"$": "widget", "name": "ProvenancePanel", "args": {"data": {"costGrounding": "Supplier list, March",
        "quantityGrounding": "Measured on site", "locationRef": "Front slope, bay"}}}]}},
    {"$": "widget", "name": "Column", "args": {"gap": 8, "children": [
      {"$": "widget", "name": "Text", "args": {"value": "Next steps", "variant": "heading"}},
      {"$": "widget", "name": "NumberedList", "args": {"items": ["Book the roofer and scaffold", "Measure the stain",
        "Send the report"]}},
      {"$": "widget", "name": "Row", "args": {"gap": 8, "children": [
        {"$": "widget", "name": "Badge", "args": {"label": "Insurer: Harbour Mutual", "icon": "shieldCheck"}},
        {"$": "widget", "name": "Badge", "args": {"label": "Measured", "tone": "success", "icon": "ruler"}},
        {"$": "widget", "name": "Badge", "args": {"label": "Needs scaffold", "tone": "warning", "icon": "triangleAlert"}}]}},
      {"$": "widget", "name": "Spacer", "args": {"height": 4}},
      {"$": "widget", "name": "ActionButton", "args": {"label": "Open the line items",
        "onPressed": {"$": "event", "name": "openItem", "args": {"itemId": "li-dm-roof"}}}}]}},
    {"$": "widget", "name": "Collapsible", "args": {"title": "How this summary was made", "children": [
      {"$": "widget", "name": "Callout", "args": {"severity": "info", "text": "Written from the site notes, three photos and one drawing."}},
      {"$": "widget", "name": "CodeBlock", "args": {"text": "summary v3 · sources: site-notes.txt, ph-dm-roof, ph-dm-ceiling, ph-dm-gutter, A-101 ground floor plan"}}]}},
    {"$": "widget", "name": "Divider"},
    {"$": "widget", "name": "Provenance", "args": {"source": "Assessment agent", "asAt": "5 March", "note": "checked by Ann"}}]}}}})";
}

// The amounts follow from each other: 2.0 × 1.8 gives the 3.6 of fixArea and of measurement m1,
// rounded up to a quantity of 4; 4 × $62.50 is $250.00, and the 10% margin brings it to the cost
// of $275.00. Nothing computes them, so they have to be changed together.
const char* structuredLineItemDocument() {
    // FieldTable takes a field either as a bare key or as an object with key and label, and both
    // keys must exist in its data object. LineItemTable gets an empty array, the case of a list
    // without rows, and the RecordList row has a label but no id.
    return R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": "Column", "args": {"gap": 16,
  "children": [
    {"$": "widget", "name": "DetailHeader", "args": {"data": {"name": "Re-plaster ceiling", "type": "Subcontract",
      "location": "Bedroom 1"}}},
    {"$": "widget", "name": "CommercialSummary", "args": {"data": {"quantity": 4, "unit": "m2", "unit_price": "$62.50",
      "cost": "$275.00", "discount": "0%", "margin": "10%", "group_cost": "$395.00"}}},
    {"$": "widget", "name": "FieldTable", "args": {"fields": ["fixMethod", {"key": "fixArea", "label": "Area to fix"}],
      "data": {"fixMethod": "Cut out and re-board the stained area", "fixArea": 3.6}}},
    {"$": "widget", "name": "MeasurementList", "args": {"data": [
      {"id": "m1", "label": "Ceiling stain", "subtitle": "Bedroom 1", "value": "3.6 m²"},
      {"id": "m2", "label": "Ceiling, whole room", "value": "12.4 m²"}],
      "onOpen": {"$": "event", "name": "focusMeasurement", "args": {}}}},
    {"$": "widget", "name": "RelationshipList", "args": {"data": [
      {"id": "li-dm-paint", "label": "Stain block and repaint", "type": "Follows"}],
      "onOpen": {"$": "event", "name": "openItem", "args": {}}}},
    {"$": "widget", "name": "ComplianceList", "args": {"data": [
      {"id": "cp1", "label": "Plasterboard fixing, 150 mm centres", "status": "ACCEPTED"}]}},
    {"$": "widget", "name": "LineItemTable", "args": {"data": []}},
    {"$": "widget", "name": "CitationList", "args": {"data": [{"id": "c1", "label": "Hidden on this surface"}]}},
    {"$": "widget", "name": "Collapsible", "args": {"title": "Why this quantity", "children": [
      {"$": "widget", "name": "Paragraph", "args": {"text": "Formula: A = 2.0 × 1.8"}},
      {"$": "widget", "name": "Text", "args": {"value": "The stain was measured on the photo of the ceiling and rounded up to whole boards."}}]}},
    {"$": "widget", "name": "RecordList", "args": {"data": [{"label": "Access through the side gate"}]}}]}}}})";
}

// Unlike the other two documents, this one holds no values for its title, table and repair text:
// they come from a damageItem object that whoever shows the document has to supply. Renaming a key
// there breaks the paths here without any compile error.
const char* structuredDamageItemDocument() {
    // Each path is a list of keys walked from the outside in, so the title is damageItem, then
    // identity, then name. The table's path stops at damage and so hands over that whole object
    // rather than a single text. The openImage event carries its own imageId, while openCompliance
    // is sent with empty args.
    return R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": "Column", "args": {"gap": 16,
  "children": [
    {"$": "widget", "name": "Text", "args": {"value": {"$": "data", "path": ["damageItem", "identity", "name"]},
      "variant": "title"}},
    {"$": "widget", "name": "KeyValueTable", "args": {"data": {"$": "data", "path": ["damageItem", "damage"]}}},
    {"$": "widget", "name": "Text", "args": {"value": {"$": "data", "path": ["damageItem", "repair", "fixMethod"]}}},
    {"$": "widget", "name": "Row", "args": {"gap": 8, "children": [
      {"$": "widget", "name": "ActionButton", "args": {"label": "Open the photo",
        "onPressed": {"$": "event", "name": "openImage", "args": {"imageId": "ph-dm-gutter"}}}},
      {"$": "widget", "name": "ActionButton", "args": {"label": "Code compliance",
        "onPressed": {"$": "event", "name": "openCompliance", "args": {}}}}]}}]}}}})";
}

}  // namespace testing_support
