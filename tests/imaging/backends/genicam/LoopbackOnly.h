#pragma once

// Qt-free: shared by the GenICam tests and the GenICam benchmark.

#include <cstring>

#include <ifaddrs.h>
#include <net/if.h>

namespace qon::test {

// True when no network interface but the loopback is up, as in a network namespace of its own
// (ctest starts the GenICam tests through loopback-only.sh): whatever a test then sends, a
// discovery broadcast included, cannot reach another address.
inline bool onlyLoopbackIsUp()
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    bool onlyLoopback = true;
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next)
        if ((i->ifa_flags & IFF_UP) && !(i->ifa_flags & IFF_LOOPBACK))
            onlyLoopback = false;
    freeifaddrs(interfaces);
    return onlyLoopback;
}

constexpr const char* loopbackOnlyHint =
    "some network interface besides lo is up: run this program inside a network namespace of its own "
    "(ctest does, through tests/support/loopback-only.sh), so that nothing it sends leaves this machine";

} // namespace qon::test
