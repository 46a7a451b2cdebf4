#pragma once

// Web view plug-in: WebKitGTK views that the application places in its own
// widget tree.
//
// Method channel "com.quillory/web_view" (standard method codec):
//
//   "create" {javaScriptEnabled: bool (false), networkEnabled: bool (false),
//             scriptMessageHandlers: [name...] ([]), forwardNavigation: bool
//             (false), navigationTimeoutMs: int (10000),
//             transparentBackground: bool (false), forwardConsole: bool
//             (false), allowedOrigins: ["scheme://host[:port]"...] (none)}
//       -> int viewId. The widget is then fl_view_get_platform_view(view,
//          viewId) (transfer none; the plug-in owns it until "dispose").
//       Handler names are letters, digits and "_"; a page posts with
//       window.webkit.messageHandlers.<name>.postMessage(value).
//       Without network nothing leaves the machine: the page loads only
//       about:, data: and blob: resources. With network and allowedOrigins
//       (http or https origins), it loads and fetches only from those
//       origins (and about:, data:, blob:); a redirect elsewhere fails.
//       With forwardConsole (and JavaScript), console.error also sends a
//       "consoleMessage" event: a user script at document start joins its
//       arguments, as text, with spaces.
//   "loadHtml" {viewId, html: string, baseUrl: string (none: about:blank)} -> null
//   "loadUrl" {viewId, url: string} -> null. http, https, about and data only.
//   "evaluateJavascript" {viewId, script: string}
//       -> the result as text: a string as it is, another value as JSON, and
//          null for undefined or null. A thrown exception is a
//          "javascript_error"; with JavaScript off, "javascript_disabled".
//   "configure" {viewId, verticalScrollEnabled: bool (true),
//                horizontalScrollEnabled: bool (true), verticalScrollBarVisible:
//                bool (true), horizontalScrollBarVisible: bool (true)} -> null.
//       Holds for the page shown and every later one. Zoom stays at 1 in
//       every view: keyboard and pointer zoom are refused.
//   "decideNavigation" {viewId, requestId: int, allow: bool} -> null.
//       "unknown_request" when the request was decided already or timed out.
//   "dispose" {viewId} -> null. Removes the widget from its parent and
//       denies the view's pending navigation requests.
//
// Event channel "com.quillory/web_view/events": maps, each with "type" and
// "viewId":
//   {type: "scriptMessage", name, body: string, bodyIsJson: bool, url}
//       body is a posted string as it is, any other value as JSON; url is the
//       page's address.
//   {type: "navigationRequest", requestId, url, navigationType ("link",
//    "formSubmitted", "backForward", "reload", "formResubmitted", "other"),
//    userGesture: bool, redirect: bool}
//       Sent for views made with forwardNavigation, for every navigation the
//       page starts (the view's own loadHtml/loadUrl are not asked). Answer
//       with "decideNavigation"; no answer within navigationTimeoutMs denies.
//       WebKitGTK does not say which frame a navigation is for.
//   {type: "newWindowRequest", url, userGesture}
//       A page asked for a new window (target=_blank, window.open). No window
//       is ever made; sent only to views with forwardNavigation.
//   {type: "loadStarted", url}
//   {type: "loadProgress", progress: double 0..1}
//   {type: "loadFinished", url, httpStatus: int (0 when not over HTTP)}
//   {type: "loadFailed", url, domain: string, code: int, message: string}
//       A failure of the page's main document.
//   {type: "consoleMessage", level: "error", message: string}
//       Sent for views made with forwardConsole.
//
// Navigation the page starts in a view without forwardNavigation is allowed
// only to http, https, about and data addresses (and without network, only
// about and data). Responses WebKit cannot show (downloads) are refused, and
// so are permission requests (camera, location, notifications).
//
// Errors: "invalid_arguments", "unknown_view", "unsupported_scheme", "no_view"
// (the plug-in's engine view is gone), "javascript_error",
// "javascript_disabled", "unknown_request", "create_failed".

#include "engine/embedding/fl_embedding.h"

G_BEGIN_DECLS

__attribute__((visibility("default"))) void web_view_plugin_register_with_registrar(FlPluginRegistrar* registrar);

G_END_DECLS
