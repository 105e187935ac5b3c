// Helpers for POSIX tests that play another program with a child process:
// stepping it through a pipe, running a body in it, and the skip of the
// abandoned-mutex cases under ThreadSanitizer.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testing_support {

// One byte through a pipe, to step another process.
inline void Send(int fd) {
    const char c = 1;
    ASSERT_EQ(write(fd, &c, 1), 1);
}
inline bool Receive(int fd) {
    char c;
    return read(fd, &c, 1) == 1;
}

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() {
        close(fds[0]);
        close(fds[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int ReadEnd() const { return fds[0]; }
    int WriteEnd() const { return fds[1]; }
};

// Status of a child that the test waits for.
inline int ExitCodeOf(pid_t child) {
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `body` in a child process and gives its exit code.
template <typename Body> int RunInChild(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(body());
    }
    return ExitCodeOf(child);
}

} // namespace testing_support

// ThreadSanitizer does not count the ownership that a timed wait confers on
// an abandoned mutex, and then reports its release as an unlock of an
// unlocked mutex.
#if defined(__SANITIZE_THREAD__)
#define QUENMAR_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUENMAR_TSAN 1
#endif
#endif
#ifdef QUENMAR_TSAN
#define SKIP_UNDER_TSAN() GTEST_SKIP() << "abandoned mutexes confuse ThreadSanitizer"
#else
#define SKIP_UNDER_TSAN() (void)0
#endif
