#pragma once

// What another process costs, read from outside it while it runs: its CPU time (user + system,
// all threads, and its main thread's part), and its memory as /proc/PID/status gives it.

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace qon::bench {

// The CPU time of process `pid` so far, all its threads, user and system; negative when it
// cannot be read.
inline double cpuSeconds(pid_t pid)
{
    clockid_t clock{};
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return -1;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The CPU time of the main thread of `pid` (the thread whose id is the process's: a GUI
// toolkit's event loop) so far, user and system, in clock ticks of 10 ms or finer; negative
// when it cannot be read.
inline double mainThreadCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    // The thread's name, field 2, is in parentheses and may hold spaces; utime and stime are
    // fields 14 and 15.
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(nameEnd + 2));
    std::string skipped;
    for (int field = 3; field < 14; ++field)
        fields >> skipped;
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system))
        return -1;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Memory {
    double rssMb = 0; // resident now (VmRSS)
    double hwmMb = 0; // the most it has been resident (VmHWM)
};

// Zero when the process is gone.
inline Memory memoryOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    Memory memory;
    std::string key;
    double kb = 0;
    while (status >> key) {
        if (key == "VmRSS:" && status >> kb)
            memory.rssMb = kb / 1024;
        else if (key == "VmHWM:" && status >> kb)
            memory.hwmMb = kb / 1024;
    }
    return memory;
}

} // namespace qon::bench
