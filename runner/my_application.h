#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// A new application: non-unique, so every start is a process with its own window.
MyApplication* my_application_new(void);

G_END_DECLS
