/*
 * Copies GLib's newly allocated UUID text into a string and frees it.
 */
#include "vondi_common/utils/uuid.h"

#include <glib.h>

namespace vondi {

std::string randomUuid() {
    gchar* text = g_uuid_string_random();
    std::string uuid(text);
    g_free(text);
    return uuid;
}

}  // namespace vondi
