#include "vondi_common/triggers/trigger_timing_mode.h"

namespace vondi {

std::string_view triggerTimingModeName(TriggerTimingMode mode) {
    switch (mode) {
        case TriggerTimingMode::delay: return "delay";
    }
    return "delay";
}

}  // namespace vondi
