#pragma once

// A widget's own input-output window over its allocation, made and registered
// as GTK's windowed widgets make theirs in their realize; the widget is marked
// realized. extraEvents are added to the widget's own event mask; cursor (kept
// by the window, may be null) is the pointer's over it.

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkWindow GdkWindow;
typedef struct _GdkCursor GdkCursor;

namespace engine::ui {

GdkWindow* realizeOwnWindow(GtkWidget* widget, int extraEvents = 0, GdkCursor* cursor = nullptr);

}  // namespace engine::ui
