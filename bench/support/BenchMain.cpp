// Runs the benchmarks of one program inside the program's own application object on the
// offscreen platform, so widgets can be created and painted without a display, and (where it
// may, as root) in a network namespace of its own in which only the loopback interface exists.
#include "app/QonApplication.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Nothing a benchmark sends can then reach another address: the GigE benchmark's camera
// answers on 127.0.0.1, and the camera library's discovery broadcasts on every interface. Done
// before any thread starts, since only the calling thread moves; a benchmark that needs the
// network checks that it runs where only lo is up.
void enterLoopbackOnlyNetwork()
{
    if (unshare(CLONE_NEWNET) != 0)
        return;
    const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    if (control >= 0 && ioctl(control, SIOCGIFFLAGS, &loopback) == 0) {
        loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
        ioctl(control, SIOCSIFFLAGS, &loopback);
    }
    if (control >= 0)
        close(control);
}

} // namespace

int main(int argc, char** argv)
{
    enterLoopbackOnlyNetwork();
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qon::QonApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
