// Zen P-state ratio settings shared by the SP3r2 and SP3r3 models.
#include "amd/ZenPStateSetting.h"

namespace amd {

void SP3r2SetPB1Ratio(CPU& cpu, float ratio) {
    cpu.CPU::SetPB1Ratio(ratio);
}

void SP3r2SetPB2Ratio(CPU& cpu, float ratio) {
    cpu.CPU::SetPB2Ratio(ratio);
}

} // namespace amd
