// LibraryFixture: a fresh fake OS layer and simulated machine for a test, and
// the means to place a test model as the library's model object.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "FakeOs.h"
#include "ProcessState.h"
#include "SimMachine.h"
#include "TestModel.h"
#include "cpu/CPU.h"
#include "quenmar.h"

namespace testing_support {

// Replaces the library's model object with `model` (the library owns it from
// then on). The model that detection built, if any, is dropped without
// touching the host's table.
void InstallModel(CPU* model);

// The library's current model object, or null.
CPU* CurrentModel();

// The text of a BSTR as wide text; frees the BSTR.
std::wstring TakeBstr(BSTR text);

class LibraryFixture : public ::testing::Test {
protected:
    // Releases the library and forgets its process-wide state
    // (RestoreLibraryState) while the fake OS layer, the simulated machine
    // and the test's own members still exist. A fixture that overrides
    // TearDown calls this one.
    void TearDown() override;
    // The same for a fixture whose TearDown did not: after the test's own
    // members are gone, so the machine's hook is dropped first.
    ~LibraryFixture() override;

    // Initialises the library with the simulated machine and places a
    // TestModel over its table; returns that model.
    TestModel& InitWithTestModel();
    // The same with a BaseModel, so that requests reach the base class's own
    // bodies; the accesses made until then are cleared.
    BaseModel& InitWithBaseModel();

    fake::FakeOs os;
    sim::SimMachine machine;
};

} // namespace testing_support
