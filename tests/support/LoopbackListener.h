#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qon::test {

// The address of `port` on 127.0.0.1.
inline sockaddr_in loopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<in_port_t>(port));
    return address;
}

// A TCP socket listening on a free port of 127.0.0.1 with `backlog`; `port` is 0 when it could
// not be had. The caller closes the socket.
inline int listenOnLoopback(int backlog, int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, backlog) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    return fd;
}

// A port of 127.0.0.1 that was free a moment ago, with nothing listening on it now.
inline int closedLoopbackPort()
{
    int port = 0;
    ::close(listenOnLoopback(1, port));
    return port;
}

} // namespace qon::test
