// Controller::LookupBoardSocket and Controller::GetBoardId: the board-to-socket
// lookup from the SMBIOS baseboard product and the optional map file
// CCD_MB.xml in the host's directory.
#include <tinyxml2.h>

#include <cstdio>
#include <memory>

#include "controller/Controller.h"
#include "detect/SmbiosReader.h"
#include "detect/SocketMapWalk.h"

namespace {

constexpr wchar_t SOCKET_MAP_FILE_NAME[] = L"CCD_MB.xml";

// Every non-overlapping occurrence of `part`, left to right, removed.
std::wstring RemoveAll(const std::wstring& text, const std::wstring& part) {
    std::wstring out;
    size_t from = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, from)) {
        out.append(text, from, at - from);
        from = at + part.size();
    }
    out.append(text, from, std::wstring::npos);
    return out;
}

} // namespace

std::wstring Controller::LookupBoardSocket() {
    platform::Os& os = platform::GetOs();
    std::wstring path = g_directory != nullptr ? std::wstring(g_directory) : std::wstring();
    path += os.PathSeparator();
    path += SOCKET_MAP_FILE_NAME;
    if (!os.FileExists(path)) {
        return std::wstring();
    }

    SmbiosReader reader;
    if (reader.ReadRawSmbiosTable() == 0) {
        return std::wstring();
    }
    BaseboardInfo baseboard;
    if (reader.ParseBaseboardInfo(&baseboard) == 0) {
        return std::wstring();
    }
    const std::wstring product =
        baseboard.productText != nullptr
            ? os.AnsiToWide(baseboard.productText, platform::CodePage::Thread)
            : std::wstring();
    const std::wstring boardId = GetBoardId(product);
    // A board without a product text (or with only the stripped prefix) is
    // listed nowhere; the map is not read, and the CPUID rows decide.
    if (boardId.empty()) {
        return std::wstring();
    }

    // The file is opened by its wide path, so that a directory whose name
    // the ANSI code page cannot spell is read too. The load status is not
    // looked at: a file that cannot be opened, read or parsed leaves a
    // document without elements, and the walk finds nothing.
    tinyxml2::XMLDocument document(SOCKET_MAP_PROCESS_ENTITIES, SOCKET_MAP_WHITESPACE);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(os.OpenFileForReading(path),
                                                               &std::fclose);
    if (file) {
        document.LoadFile(file.get());
    }
    return FindSocketInMap(document, boardId);
}

std::wstring Controller::GetBoardId(const std::wstring& product) {
    if (product.find(L"Carvellin") != std::wstring::npos) {
        return product.find(L"Q7") != std::wstring::npos ? L"4Q51" : L"4Q52";
    }
    if (product.find(L"TOLVRANE") != std::wstring::npos) {
        return L"4Q53";
    }
    const size_t prefix = product.find(L"RV-");
    const size_t from = prefix == std::wstring::npos ? 0 : prefix;
    return RemoveAll(product.substr(from, 7), L"RV-");
}
