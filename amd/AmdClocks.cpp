// Clock and TDP bodies shared by several AMD models.
#include "amd/AmdClocks.h"

namespace amd {

double AM4GetCoreClock(CPU& cpu) {
    return cpu.CPU::GetCoreClock();
}

float FM2GetAPUFrequency(CPU& cpu) {
    return cpu.CPU::GetAPUFrequency();
}

u32 AM5GetTDP(CPU& cpu) {
    return cpu.CPU::GetTDP();
}

} // namespace amd
