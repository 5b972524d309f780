#pragma once

// Qt-free on purpose: back-end tests include their camera library's GLib headers.

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <unistd.h>

namespace qon::test {

// What this process holds: a device or pipeline kept alive after its close stays reachable,
// so the sanitizers cannot see it; its descriptors, threads and memory can be counted.
struct ProcessResources {
    int descriptors = 0;
    int threads = 0;
    long rssKiB = 0;

    static ProcessResources now()
    {
        ProcessResources r;
        r.descriptors = entries("/proc/self/fd");
        r.threads = entries("/proc/self/task");
        std::ifstream statm("/proc/self/statm");
        long pages = 0;
        long resident = 0;
        statm >> pages >> resident;
        r.rssKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
        return r;
    }

private:
    static int entries(const char* folder)
    {
        int count = 0;
        if (DIR* dir = opendir(folder)) {
            while (const dirent* entry = readdir(dir))
                count += entry->d_name[0] != '.';
            closedir(dir);
        }
        return count - (std::string(folder) == "/proc/self/fd"); // the folder's own descriptor
    }
};

// How much `cycles` repetitions of an open/grab/close cycle may add once warmed up: what a
// library's pool of idle threads may hold at a given moment (GLib keeps a finished task's thread
// a while for the next), and a little memory for the allocator's own bookkeeping. A pipeline
// kept alive holds several descriptors and more than a frame of memory per cycle.
struct GrowthBound {
    int descriptors = 2;
    int threads = 2;
    long rssKiB = 4096;
};

// Runs `cycle` a few times to warm up (libraries start their own threads and caches on first
// use), then `cycles` times, and checks that the process holds no more than `bound` beyond
// what it held after the warm-up. The figures per 100 cycles go to the test's output.
inline void expectNoGrowth(const std::string& what, int cycles, const std::function<void()>& cycle,
                           GrowthBound bound = {})
{
    for (int i = 0; i < 5; ++i)
        cycle();
    const ProcessResources before = ProcessResources::now();
    for (int i = 0; i < cycles && !::testing::Test::HasFatalFailure(); ++i)
        cycle();
    const ProcessResources after = ProcessResources::now();
    const auto per100 = [&](long grown) { return grown * 100.0 / cycles; };
    std::cout << what << ": per 100 cycles " << per100(after.descriptors - before.descriptors) << " descriptors, "
              << per100(after.threads - before.threads) << " threads, " << per100(after.rssKiB - before.rssKiB)
              << " KiB resident (after " << cycles << " cycles: " << after.descriptors << " descriptors, "
              << after.threads << " threads, " << after.rssKiB / 1024 << " MiB)\n";
    EXPECT_LE(after.descriptors - before.descriptors, bound.descriptors) << what;
    EXPECT_LE(after.threads - before.threads, bound.threads) << what;
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps freed memory in quarantine; its leak check covers it there.
    EXPECT_LE(after.rssKiB - before.rssKiB, bound.rssKiB) << what;
#endif
}

} // namespace qon::test
