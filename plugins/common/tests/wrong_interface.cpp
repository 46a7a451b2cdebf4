// An implementation library built for another layout of the table.
#include "plugins/common/lazy_plugin.h"

namespace {

const QuilloryPluginImplementation kOtherLayout = {.abi = QUILLORY_PLUGIN_IMPLEMENTATION_ABI + 1};

}  // namespace

QUILLORY_PLUGIN_ENTRY const QuilloryPluginImplementation* web_view_plugin_implementation(void) {
    return &kOtherLayout;
}
