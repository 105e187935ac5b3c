// The socket texts that the board-to-socket lookup can name, and that the
// model factory chooses the AMD model by. They are the library's own
// constants: a lookup result is always one of these, never the map file's
// text.
#pragma once

constexpr wchar_t SOCKET_AM4[] = L"AM4";
constexpr wchar_t SOCKET_AM5[] = L"AM5";
constexpr wchar_t SOCKET_SP3R2[] = L"SP3r2";
constexpr wchar_t SOCKET_SP3R3[] = L"SP3r3";
constexpr wchar_t SOCKET_AM3[] = L"AM3";
constexpr wchar_t SOCKET_FM2[] = L"FM2";

constexpr const wchar_t* BOARD_SOCKETS[] = {SOCKET_AM4,   SOCKET_AM5, SOCKET_SP3R2,
                                            SOCKET_SP3R3, SOCKET_AM3, SOCKET_FM2};
