// The posix process state that tests may change: the environment (LOCPATH
// for a locale of the build tree), the main thread's processor affinity (the
// affinity tests move it), the backend's named-mutex handles and ownership,
// and child processes (the tests that play another program).
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "ProcessState.h"
#include "platform/posix/PosixNamedMutex.h"

extern char** environ;

namespace testing_support {

namespace {

std::vector<std::string> Environment() {
    std::vector<std::string> variables;
    for (char** v = environ; v != nullptr && *v != nullptr; ++v) {
        variables.emplace_back(*v);
    }
    std::sort(variables.begin(), variables.end());
    return variables;
}

cpu_set_t Affinity() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return set;
}

// The children of this process, from the children list of each of its
// threads.
std::vector<pid_t> Children() {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream list(task.path() / "children");
        pid_t child = 0;
        while (list >> child) {
            children.push_back(child);
        }
    }
    return children;
}

struct Start {
    std::vector<std::string> environment;
    cpu_set_t affinity;
    // Named-mutex handles open and mutexes owned by the main thread; what a
    // test left and cannot be undone here becomes the count for the next.
    size_t mutexHandles = 0;
    size_t mutexesOwned = 0;
};

Start& StartState() {
    static Start start;
    return start;
}

} // namespace

void RecordPlatformState() {
    StartState().environment = Environment();
    StartState().affinity = Affinity();
    StartState().mutexHandles = platform::PosixNamedMutex::OpenHandles();
    StartState().mutexesOwned = platform::PosixNamedMutex::OwnedByThisThread();
}

std::vector<std::string> PlatformStateLeftovers() {
    std::vector<std::string> left;
    if (Environment() != StartState().environment) {
        left.push_back("the environment differs from the program's start");
    }
    cpu_set_t now = Affinity();
    if (!CPU_EQUAL(&now, &StartState().affinity)) {
        left.push_back("the main thread's processor affinity differs from the program's start");
    }
    if (platform::PosixNamedMutex::OpenHandles() > StartState().mutexHandles) {
        left.push_back("a named-mutex handle is still open");
    }
    if (platform::PosixNamedMutex::OwnedByThisThread() > StartState().mutexesOwned) {
        left.push_back("the main thread still owns a named mutex");
    }
    int status = 0;
    pid_t child = 0;
    while ((child = waitpid(-1, &status, WNOHANG)) > 0) {
        left.push_back("child process " + std::to_string(child) +
                       " ended without being waited for");
    }
    if (child == 0) {
        left.push_back("a child process is still running");
    }
    return left;
}

void RestorePlatformState() {
    const std::vector<std::string> now = Environment();
    for (const std::string& variable : now) {
        const std::string name = variable.substr(0, variable.find('='));
        unsetenv(name.c_str());
    }
    for (const std::string& variable : StartState().environment) {
        const size_t equals = variable.find('=');
        setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    sched_setaffinity(0, sizeof StartState().affinity, &StartState().affinity);
    for (pid_t child : Children()) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    StartState().mutexHandles = platform::PosixNamedMutex::OpenHandles();
    StartState().mutexesOwned = platform::PosixNamedMutex::OwnedByThisThread();
}

} // namespace testing_support
