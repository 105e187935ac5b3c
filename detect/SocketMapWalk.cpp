// FindSocketInMap: the walk over the board-to-socket map document. The walk
// only follows first-child and next-sibling links a fixed four levels deep,
// so no document, however nested or large, makes it recurse or look outside
// the elements tinyxml2 built.
#include "detect/SocketMapWalk.h"

#include "detect/SocketNames.h"
#include "platform/Os.h"

namespace {

std::wstring Wide(const char* text) {
    if (text == nullptr) {
        return std::wstring();
    }
    return platform::GetOs().AnsiToWide(text, platform::CodePage::Thread);
}

// The value of the element's first attribute, whatever its name; false when
// the element has none.
bool FirstAttributeValue(const tinyxml2::XMLElement& element, std::wstring& value) {
    const tinyxml2::XMLAttribute* attribute = element.FirstAttribute();
    if (attribute == nullptr) {
        return false;
    }
    value = Wide(attribute->Value());
    return true;
}

// The text that opens the element's content: its first child when that
// child is text, else the empty text (a leading comment or element is not
// skipped).
std::wstring ElementText(const tinyxml2::XMLElement& element) {
    const tinyxml2::XMLNode* first = element.FirstChild();
    if (first == nullptr || first->ToText() == nullptr) {
        return std::wstring();
    }
    return Wide(first->Value());
}

const wchar_t* SocketNamed(const std::wstring& type) {
    for (const wchar_t* socket : BOARD_SOCKETS) {
        if (type == socket) {
            return socket;
        }
    }
    return nullptr;
}

} // namespace

std::wstring FindSocketInMap(const tinyxml2::XMLDocument& document, const std::wstring& boardId) {
    std::wstring result;
    // An empty board id would be found in every text: it matches nothing.
    if (boardId.empty()) {
        return result;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement();
    if (root == nullptr) {
        return result;
    }
    const tinyxml2::XMLElement* cpu = root->FirstChildElement("CPU");
    if (cpu == nullptr) {
        return result;
    }
    for (const tinyxml2::XMLElement* chip = cpu->FirstChildElement("CPUChip"); chip != nullptr;
         chip = chip->NextSiblingElement()) {
        std::wstring type;
        if (!FirstAttributeValue(*chip, type)) {
            continue;
        }
        const wchar_t* socket = SocketNamed(type);
        if (socket == nullptr) {
            continue;
        }
        for (const tinyxml2::XMLElement* mbid = chip->FirstChildElement("MBID"); mbid != nullptr;
             mbid = mbid->NextSiblingElement()) {
            std::wstring scope;
            if (!FirstAttributeValue(*mbid, scope) || scope != L"All") {
                continue;
            }
            if (ElementText(*mbid).find(boardId) != std::wstring::npos) {
                result = socket;
            }
        }
        if (!result.empty()) {
            break;
        }
    }
    return result;
}
