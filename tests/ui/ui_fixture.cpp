// Helpers of the window and start-up tests.
#include "ui_fixture.h"

#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane_test {

uint32_t LoopbackKey(uint8_t octet) { return htonl((127u << 24) | octet); }

bool StoreLoopbackDiscovery(uint8_t octet)
{
    const auto key = static_cast<int32_t>(LoopbackKey(octet));
    // Both discovery keys get the same address; if the first write fails, the second is not tried.
    return WriteProfileInt(u"NET_SET", u"BroadCastIP", key) && WriteProfileInt(u"NET_SET", u"ServBroadCastIP", key);
}

bool SendLoopbackDatagram(const std::vector<uint8_t>& bytes, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    // The socket is closed before n is checked, so it is released on every path.
    const ssize_t n = ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
    // A failed send (-1) or a partial one counts as failure.
    return n == static_cast<ssize_t>(bytes.size());
}

}  // namespace corvane_test
