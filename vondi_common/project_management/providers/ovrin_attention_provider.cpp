#include "vondi_common/project_management/providers/ovrin_attention_provider.h"

#include "vondi_common/utils/errors.h"

namespace vondi {

namespace {
engine::Future<OvrinAttention> attentionNotAvailable() {
    throw StateError("Attention is not available yet.");
    co_return OvrinAttention{};
}
}  // namespace

const engine::FutureProviderFamily<OvrinAttention, OvrinAttentionKey> ovrinAttentionProvider =
    engine::futureProviderFamily<OvrinAttentionKey>(
        "ovrinAttentionProvider", [](engine::Ref&, const OvrinAttentionKey&) { return attentionNotAvailable(); })
        .autoDispose();

}  // namespace vondi
