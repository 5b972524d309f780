#pragma once

// Qt-free: shared by the GenICam tests and the GenICam benchmark.

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qon::test {

// The camera library's GigE Vision fake camera in a process of its own on 127.0.0.1 (the
// program GigEFakeCamera.cpp, whose path the build gives), streaming as a camera does: from its
// own CPU time, not the test's. Stopped, it plays a camera that has just gone silent: its
// sockets stay open, but nothing answers. Only one can listen on the control port of 127.0.0.1
// at a time.
class GigEFakeProcess {
public:
    explicit GigEFakeProcess(const char* program)
    {
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Killed with the test, even one that crashes: a fake left behind would stream on.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            char* const argv[] = {const_cast<char*>(program), nullptr};
            if (getppid() == parent)
                execve(program, argv, environ);
            _exit(127);
        }
        if (pid_ < 0) {
            pid_ = 0;
            return;
        }
        // Ready once its control socket is bound; packets that come before it polls wait there.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(running_ = controlPortBound()) && alive() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~GigEFakeProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    GigEFakeProcess(const GigEFakeProcess&) = delete;
    GigEFakeProcess& operator=(const GigEFakeProcess&) = delete;

    bool running() const { return running_; }
    // Returns once the process is stopped: from then on nothing answers.
    void stop()
    {
        kill(pid_, SIGSTOP);
        int status = 0;
        waitpid(pid_, &status, WUNTRACED);
    }
    void resume()
    {
        kill(pid_, SIGCONT);
        int status = 0;
        waitpid(pid_, &status, WCONTINUED);
    }

private:
    bool alive()
    {
        if (waitpid(pid_, nullptr, WNOHANG) == 0)
            return true;
        pid_ = 0; // reaped
        return false;
    }

    // Whether a UDP socket of this network namespace is bound to 127.0.0.1:3956, the GigE Vision
    // control port (the local address column of /proc/net/udp).
    static bool controlPortBound()
    {
        std::ifstream table("/proc/net/udp");
        std::string line;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local;
            if (fields >> slot >> local && local == "0100007F:0F74")
                return true;
        }
        return false;
    }

    pid_t pid_ = 0;
    bool running_ = false;
};

} // namespace qon::test
