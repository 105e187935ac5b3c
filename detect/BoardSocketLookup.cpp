// Controller::LookupBoardSocket and Controller::GetBoardId: the board-to-socket
// lookup. Until the map file is read, no board names a socket.
#include "controller/Controller.h"

std::wstring Controller::LookupBoardSocket() { return std::wstring(); }

std::wstring Controller::GetBoardId() { return std::wstring(); }
