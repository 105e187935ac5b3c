// A host program linked against the import library quenmar.lib: the loader
// binds the exports when the program starts.
#include <windows.h>

#include <gtest/gtest.h>

#include <oleauto.h>

#include "quenmar.h"

namespace {

// However a test ends, the library is released again, so that the next test
// finds it as the program loaded it.
class DllImportTest : public ::testing::Test {
protected:
    void TearDown() override { CPURelease(); }
};

TEST_F(DllImportTest, ATablelessLibraryAnswersFromTheCommandBlock) {
    EXPECT_EQ(CPUInitialization(L"C:\\quenmar-no-map", nullptr), 0);
    uint32_t temp = 7;
    GetCPUCoreTemp(&temp);
    EXPECT_EQ(temp, 0u);
    BSTR text = nullptr;
    GetCPUInfo(&text, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(::SysStringLen(text), 0u);
    ::SysFreeString(text);
    CPURelease();
    temp = 7;
    GetCPUCoreTemp(&temp);
    EXPECT_EQ(temp, 7u);
}

} // namespace
