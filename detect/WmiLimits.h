// How the library enumerates WMI instances. The enumeration is
// semi-synchronous and forward only, and no Next waits without end: WMI runs
// while the request lock is held, so a stalled WMI service must not stall
// the host. A Next that times out ends the enumeration like one that fails.
#pragma once

#include <cstdint>

#include "platform/Os.h"

constexpr int32_t WMI_ENUMERATION_FLAGS =
    platform::WBEM_FLAG_RETURN_IMMEDIATELY | platform::WBEM_FLAG_FORWARD_ONLY;
// The longest wait of one Next for the next instance, in milliseconds.
constexpr uint32_t WMI_NEXT_TIMEOUT_MS = 5000;
