/*
 * Swaps a test's own model into the library and takes it out again. Initialisation runs first,
 * against the simulated machine's table, because the model placed afterwards replaces whatever
 * stands in g_cpu by then.
 */
#include "LibraryFixture.h"

#include "controller/Controller.h"

namespace testing_support {

// `model` must not be the current model, which is deleted before the new one is stored.
void InstallModel(CPU* model) {
    if (g_cpu != nullptr) {
        g_cpu->m_hwTable = nullptr;
        delete g_cpu;
    }
    g_cpu = model;
}

CPU* CurrentModel() {
    return g_cpu;
}

std::wstring TakeBstr(BSTR text) {
    std::wstring out;
    if (text == nullptr) {
        return out;
    }
    const uint32_t n = SysStringLen(text);
    // Copies by the BSTR's stored length, so text after an embedded null character is kept.
    for (uint32_t i = 0; i < n; ++i) {
        out.push_back(static_cast<wchar_t>(text[i]));
    }
    platform::GetOs().SysFreeString(text);
    return out;
}

void LibraryFixture::TearDown() {
    RestoreLibraryState();
}

LibraryFixture::~LibraryFixture() {
    machine.SetHook(nullptr);
    RestoreLibraryState();
}

TestModel& LibraryFixture::InitWithTestModel() {
    EXPECT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
    auto* model = new TestModel(machine.Table());
    InstallModel(model);
    return *model;
}

BaseModel& LibraryFixture::InitWithBaseModel() {
    EXPECT_EQ(CPUInitialization(L"/quenmar-test", machine.Table()), 1);
    auto* model = new BaseModel(machine.Table());
    InstallModel(model);
    machine.ClearAccesses();
    return *model;
}

} // namespace testing_support
