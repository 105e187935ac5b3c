/*
 * Turns a mutex name into a shared-memory object name by pure text conversion, touching no shared
 * memory. Callers must check for the empty result before using it as a name.
 */
#include "platform/posix/PosixSharedMutex.h"

#include <climits>

#include "platform/posix/PosixText.h"

namespace platform {

std::string PosixSharedMutexName(const std::wstring& name) {
    if (name.empty()) {
        return {};
    }
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string result = "/quenmar-mutex-";
    for (unsigned char c : WideToNarrow(name)) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '.' || c == '-' || c == '_') {
            result.push_back(static_cast<char>(c));
        } else if (c == '\\') {
            result.push_back('+');
        } else {
            // A space (0x20) becomes "%20". '+' and '%' are escaped too, so neither can be
            // mistaken for a written backslash.
            result.push_back('%');
            result.push_back(HEX[c >> 4]);
            result.push_back(HEX[c & 0xF]);
        }
    }
    // The name without its leading '/' is a file name under /dev/shm.
    if (result.size() - 1 > NAME_MAX) {
        return {};
    }
    return result;
}

} // namespace platform
