// The main function of the test programs: GoogleTest with LeakCheck, so that
// a test which leaves the process changed fails there, whether the program
// runs one test or all of them, in any order.
#include <gtest/gtest.h>

#include "LeakCheck.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testing_support::LeakCheck);
    return RUN_ALL_TESTS();
}
