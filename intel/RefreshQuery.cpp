// The refresh-part query through the firmware mailbox.
#include "intel/RefreshQuery.h"

namespace intel {

u8 QueryRefreshPart(CPU& cpu) {
    u32 data = 0;
    u32 status = 0;
    cpu.CPU::ReadFirmwareMailbox(REFRESH_QUERY_COMMAND, &data, &status);
    return status == 0 && data == 1 ? 1 : 0;
}

} // namespace intel
