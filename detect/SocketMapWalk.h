// The walk over the board-to-socket map document (CCD_MB.xml): root element,
// its first "CPU" child, and the chip elements from its first "CPUChip"
// child on.
#pragma once

#include <string>

#include <tinyxml2.h>

// How the map file is read: entities processed, whitespace preserved.
constexpr bool SOCKET_MAP_PROCESS_ENTITIES = true;
constexpr tinyxml2::Whitespace SOCKET_MAP_WHITESPACE = tinyxml2::PRESERVE_WHITESPACE;

// The socket text (one of BOARD_SOCKETS) of the first chip element whose
// MBID elements list boardId, or the empty text.
std::wstring FindSocketInMap(const tinyxml2::XMLDocument& document, const std::wstring& boardId);
