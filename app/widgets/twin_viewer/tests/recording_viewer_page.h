#pragma once

// A tiny page of our own standing in for the viewer pages: its viewer objects
// record every call in window.calls, for tests on the real web view to read back.

namespace viewer_testing {

inline constexpr const char* kRecordingPage = R"(<!doctype html><html><body><script>
window.calls = [];
function record(name) {
  return function () { window.calls.push([name].concat(Array.prototype.slice.call(arguments))); };
}
window.cadViewer = {open: record('open'), setSheet: record('setSheet'), clearLocator: record('clearLocator')};
window.twinViewer = {open: record('open'), reload: record('reload'), setMode: record('setMode'),
                     selectByGuid: record('selectByGuid'), selectByLineItem: record('selectByLineItem'),
                     clearSelection: record('clearSelection')};
</script></body></html>)";

}  // namespace viewer_testing
