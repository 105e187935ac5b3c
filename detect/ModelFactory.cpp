// Controller::CreateProcessorModel: detection and the model factory. Without
// a hardware-access table no model is built.
#include "controller/Controller.h"

u8 Controller::CreateProcessorModel(const std::wstring&) {
    if (g_hwTable == nullptr) {
        return 0;
    }
    return 1;
}
