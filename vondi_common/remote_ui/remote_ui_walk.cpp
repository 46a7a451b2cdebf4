#include "vondi_common/remote_ui/remote_ui_walk.h"

#include <algorithm>

namespace vondi {

namespace {

void readAll(const RemoteUiDataSource& source, const RemoteUiPath& path, RemoteUiWalkTally& tally) {
    (void)source.text(path);
    (void)source.integer(path);
    (void)source.real(path);
    (void)source.flag(path);
    tally.reads += 4;
}

}  // namespace

void walkRemoteUiInstance(const RemoteUiInstance& instance, bool fireHandlers, RemoteUiWalkTally& tally) {
    ++tally.instances;
    const RemoteUiDataSource& source = instance.source();
    for (const std::string& name : source.argumentNames()) {
        readAll(source, {name}, tally);
        if (source.isList({name})) {
            // A few elements and their fields: what list builders read.
            const std::size_t length = std::min<std::size_t>(source.length({name}), 8);
            for (std::size_t i = 0; i < length; ++i) {
                readAll(source, {name, i}, tally);
                readAll(source, {name, i, "label"}, tally);
            }
        }
        for (const RemoteUiInstance& child : source.children({name})) walkRemoteUiInstance(child, fireHandlers, tally);
        if (auto handler = source.handler({name}); handler && fireHandlers) {
            handler->fire({{"extra", RemoteUiValue(std::int64_t{1})}});
            ++tally.fired;
        }
    }
}

}  // namespace vondi
