// Ends the test process with a message when the code under test is still
// running after a time-out, so a call that blocks for good (an open that
// waits for a writer, say) fails the test instead of hanging it.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

class HangGuard {
public:
    // what: a short text naming the guarded step, kept for the message.
    HangGuard(unsigned seconds, const char* what)
    {
        what_ = what;
        what_size_ = std::strlen(what);
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = on_alarm;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &saved_);
        alarm(seconds);
    }
    ~HangGuard()
    {
        alarm(0);
        sigaction(SIGALRM, &saved_, nullptr);
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    // Only async-signal-safe calls here.
    static void on_alarm(int)
    {
        static const char prefix[] = "\nHangGuard: still blocked in: ";
        ssize_t ignored = write(STDERR_FILENO, prefix, sizeof prefix - 1);
        ignored = write(STDERR_FILENO, what_, what_size_);
        ignored = write(STDERR_FILENO, "\n", 1);
        (void)ignored;
        _exit(1);
    }

    static inline const char* what_ = "";
    static inline std::size_t what_size_ = 0;
    struct sigaction saved_;
};
