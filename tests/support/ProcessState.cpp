// The library's process-wide state: the controller and its model, the host
// table and directory it was given, the command block and the hybrid-core
// caches.
#include "ProcessState.h"

#include <algorithm>

#include "LibraryFixture.h"
#include "controller/Controller.h"
#include "intel/HybridTopology.h"

namespace testing_support {

namespace {

// Checks the block field by field, so a field added to CommandBlock must be added here too, or a
// value left in it goes unnoticed. Floating-point fields are compared exactly, as a reset block
// holds exact zeros.
bool IsEmpty(const CommandBlock& b) {
    const auto zero = [](const u8(&bytes)[32]) {
        return std::all_of(std::begin(bytes), std::end(bytes), [](u8 v) { return v == 0; });
    };
    return b.infoItem == 0 && b.arg1 == 0 && b.byteArg1 == 0 && b.arg2 == 0 && b.arg3 == 0 &&
           b.floatArg == 0.0f && b.byteArg2 == 0 && b.arg4 == 0 && b.arg5 == 0 && b.arg6 == 0 &&
           b.result1 == 0 && b.result2 == 0 && b.result3 == 0 && b.result4 == 0 &&
           b.floatResult1 == 0.0f && b.floatResult2 == 0.0f && b.doubleResult == 0.0 &&
           b.byteResult == 0 && zero(b.turboRatios) && zero(b.atomTurboRatios) &&
           b.infoText.empty();
}

template <typename Array> bool IsZero(const Array& values) {
    return std::all_of(values.begin(), values.end(), [](auto v) { return v == 0; });
}

} // namespace

// LibraryStateLeftovers looks at the same four caches; one that is added must go into both places.
void ForgetHybridDetection() {
    intel::g_alderLakeHybridCounts = {};
    intel::g_arrowLakeHybridCounts = {};
    intel::g_alderLakeHybridMap = {};
    intel::g_arrowLakeHybridMap = {};
}

void RestoreLibraryState() {
    // The release runs while g_cpu, g_hwTable and g_directory still hold what the library was
    // given; the lines below clear what remains. The command block is emptied after it, so that
    // nothing written there during the release survives.
    CPURelease();
    InstallModel(nullptr);
    g_hwTable = nullptr;
    g_directory = nullptr;
    g_commandBlock = CommandBlock{};
    ForgetHybridDetection();
}

// Only looks and changes nothing. The checks are independent of each other, so a single missed
// release can give several texts.
std::vector<std::string> LibraryStateLeftovers() {
    std::vector<std::string> left;
    if (g_controller != nullptr) {
        left.push_back("the library is still initialised (CPURelease was not called)");
    }
    if (g_cpu != nullptr) {
        left.push_back("a model object is still in place (g_cpu)");
    }
    if (g_hwTable != nullptr || g_directory != nullptr) {
        left.push_back("the host table or directory of an initialisation is still remembered");
    }
    if (!IsEmpty(g_commandBlock)) {
        left.push_back("the command block holds a request's parameters or results");
    }
    if (!IsZero(intel::g_alderLakeHybridCounts) || !IsZero(intel::g_alderLakeHybridMap) ||
        !IsZero(intel::g_arrowLakeHybridCounts) || !IsZero(intel::g_arrowLakeHybridMap)) {
        left.push_back("a hybrid-core detection is still cached (counts or core-type map)");
    }
    return left;
}

} // namespace testing_support
