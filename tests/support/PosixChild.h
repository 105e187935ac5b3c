// Helpers for POSIX tests that play another program with a child process:
// stepping it through a pipe, forking and waiting for it, running a body in
// it, and the skip of the abandoned-mutex cases under ThreadSanitizer.
#pragma once

#include <signal.h>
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

// A child process of the test, forked when the object is made. ExitCode()
// waits for it; a child that was not waited for (an assertion ended the test
// first) is killed and reaped when the object goes, so that it holds nothing
// (a mutex, a pipe) past the test.
class ForkedChild {
public:
    ForkedChild() : m_pid(fork()) {}
    ~ForkedChild() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    // True in the child, which ends with _exit.
    bool InChild() const { return m_pid == 0; }
    int ExitCode() {
        const int code = ExitCodeOf(m_pid);
        m_pid = -1;
        return code;
    }

private:
    pid_t m_pid;
};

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
