// The refresh-part query through the firmware mailbox.
#include "intel/RefreshQuery.h"

namespace intel {

u8 QueryRefreshPart(const HwAccessTable* table) {
    table->WritePhysicalDword(FIRMWARE_MAILBOX_DATA, 0);
    table->WritePhysicalDword(FIRMWARE_MAILBOX_INTERFACE, REFRESH_QUERY_COMMAND);
    u32 word = 0;
    table->ReadPhysicalMemory(FIRMWARE_MAILBOX_INTERFACE, &word, sizeof word);
    const u32 status = word & 0xFF;
    if (status != 0) {
        return 0;
    }
    word = 0;
    table->ReadPhysicalMemory(FIRMWARE_MAILBOX_DATA, &word, sizeof word);
    return word == 1 ? 1 : 0;
}

} // namespace intel
