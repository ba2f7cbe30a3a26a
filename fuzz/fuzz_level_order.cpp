// The level order from the remote values: a record is taken whole or refused with a reason, and
// what is taken writes back to the same record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/flow/level_order.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto order = OrderStructure::fromJson(text, &why);
    if (!order) {
        if (why.empty()) std::abort();
        return 0;
    }
    const auto again = OrderStructure::fromJson(order->toJson());
    if (!again || again->SetCode != order->SetCode || again->SetSequence != order->SetSequence) std::abort();
    return 0;
}
