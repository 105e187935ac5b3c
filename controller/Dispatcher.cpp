// Controller::DispatchCommand: the command of Controller::m_command, one
// operation of the model object. A code outside 1 to 39 calls nothing.
#include "controller/Dispatcher.h"

#include <utility>

namespace {

template <size_t... Index>
void DispatchAny(Controller& controller, u32 command, std::index_sequence<Index...>) {
    static_cast<void>(
        ((command == Index + 1 ? (controller.Dispatch<Index + 1>(), true) : false) || ...));
}

} // namespace

void Controller::DispatchCommand() {
    DispatchAny(*this, m_command, std::make_index_sequence<CMD_B_X3D_CPU>());
}
