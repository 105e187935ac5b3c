// Fuzz target: the walk over the board-to-socket map document. The input is
// a board id (up to the first newline, at most 16 bytes) followed by the
// file's text, read as the lookup reads CCD_MB.xml. The result must be one
// of the library's socket texts or empty.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "detect/SocketMapWalk.h"
#include "detect/SocketNames.h"
#include "support/FakeOs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fake::FakeOs os;
    os.ClearCalls(); // the record of one input at a time
    const char* text = reinterpret_cast<const char*>(data);
    const void* newline = std::memchr(text, '\n', size < 17 ? size : 17);
    std::wstring boardId;
    if (newline != nullptr) {
        const size_t n = static_cast<const char*>(newline) - text;
        boardId = os.AnsiToWide(std::string(text, n), platform::CodePage::Thread);
        text += n + 1;
        size -= n + 1;
    }

    tinyxml2::XMLDocument document(SOCKET_MAP_PROCESS_ENTITIES, SOCKET_MAP_WHITESPACE);
    document.Parse(text, size);
    const std::wstring socket = FindSocketInMap(document, boardId);
    if (socket.empty()) {
        return 0;
    }
    for (const wchar_t* known : BOARD_SOCKETS) {
        if (socket == known) {
            return 0;
        }
    }
    __builtin_trap();
}
