// Board identity from end to end: the map file and the SMBIOS table choose the
// AMD model, over the fake OS layer (the posix backend's own WMI:
// PosixBoardIdentityTest.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "amd/AM4APU.h"
#include "amd/SP3r2.h"
#include "controller/Controller.h"
#include "support/LibraryFixture.h"
#include "support/SmbiosTables.h"
#include "support/TempDir.h"
#include "support/TestModel.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

constexpr u32 AMD_HOST_BRIDGE = 0x14801022;
// Pinnacle Ridge: without a socket text it would be taken for AM4.
constexpr u32 PINNACLE_RIDGE = 0x00800F82;

const char kMap[] = "<?xml version=\"1.0\"?>\n"
                    "<Boards>\n"
                    " <CPU>\n"
                    "  <CPUChip Socket=\"AM4\"><MBID Scope=\"All\">X370 B450</MBID></CPUChip>\n"
                    "  <CPUChip Socket=\"SP3r2\"><MBID Scope=\"All\">Z901 Z902</MBID></CPUChip>\n"
                    " </CPU>\n"
                    "</Boards>\n";

class BoardIdentityEndToEndTest : public LibraryFixture {};

TEST_F(BoardIdentityEndToEndTest, MapFileAndSmbiosTableBuildSP3r2) {
    TempDir dir;
    dir.Write("CCD_MB.xml", kMap);
    os.AddFile(dir.Wide() + L"/CCD_MB.xml");
    fake::AddSmbiosTable(os, fake::Concat({fake::BaseboardStructure(0x0200, "Maker", "RV-Z901"),
                                           fake::EndOfTable()}));
    machine.SetPci(0, 0, 0, 0, AMD_HOST_BRIDGE);
    os.SetCpuid(1, 0, {PINNACLE_RIDGE, 0, 0, 0});
    os.SetCpuid(0x80000008, 0, {0, 0, 7, 0});
    const std::wstring directory = dir.Wide();

    ASSERT_EQ(CPUInitialization(directory.c_str(), machine.Table()), 1);
    EXPECT_NE(dynamic_cast<SP3r2*>(CurrentModel()), nullptr);
    EXPECT_EQ(os.LiveWmiObjects(), 0);
    CPURelease();

    // Without the map file the same machine is taken for AM4.
    fs::remove(dir.path / "CCD_MB.xml");
    fake::FakeOs bare;
    fake::AddSmbiosTable(bare, fake::BaseboardStructure(0x0200, "Maker", "RV-Z901"));
    bare.SetCpuid(1, 0, {PINNACLE_RIDGE, 0, 0, 0});
    bare.SetCpuid(0x80000008, 0, {0, 0, 7, 0});
    ASSERT_EQ(CPUInitialization(directory.c_str(), machine.Table()), 1);
    EXPECT_NE(dynamic_cast<AM4APU*>(CurrentModel()), nullptr);
    EXPECT_TRUE(bare.CallsStartingWith("CreateWmiLocator").empty());
    CPURelease();
}

} // namespace
