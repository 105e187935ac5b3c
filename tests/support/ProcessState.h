// The library's process-wide state as the tests see it: forgetting it between
// tests, and telling what a test left behind.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Empties the hybrid-core counts and core-type maps that the first detection
// of AlderLakeCPU and ArrowLakeCPU keeps for the life of the process, so that
// the next detection in this process is a first one again.
void ForgetHybridDetection();

// Puts the library back as the process loaded it: released (CPURelease, then
// any model placed without a controller dropped without touching the host's
// table), no host table or directory remembered, an empty command block and
// no hybrid detection. Call it while the OS layer and the host table that the
// library was given still exist.
void RestoreLibraryState();

// What of the library's process-wide state differs from the state at load,
// one text per item; empty when nothing does.
std::vector<std::string> LibraryStateLeftovers();

// The process state that the platform keeps for the program and that tests
// may change (on posix: the environment, the main thread's processor
// affinity, named-mutex handles and ownership, child processes); each
// platform's support files define these. RecordPlatformState notes it at the
// start of the program; PlatformStateLeftovers tells what differs now (and
// reaps a child that ended unwaited); RestorePlatformState puts back what it
// can.
void RecordPlatformState();
std::vector<std::string> PlatformStateLeftovers();
void RestorePlatformState();

} // namespace testing_support
