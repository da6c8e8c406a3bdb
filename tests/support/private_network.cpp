// A network namespace of the test process's own, with its loopback up.
#include "support/private_network.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvane_test {
namespace {

std::string Failed(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// Writes text to a /proc file of this process; false with errno set on failure.
bool WriteProcFile(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = write(fd, text.data(), text.size());
    const int saved = errno;
    close(fd);
    errno = saved;
    return n == static_cast<ssize_t>(text.size());
}

// Makes the namespace inside a new user namespace that maps only the caller's own ids, so
// files the tests write still belong to the user who runs them.
std::string EnterAsUser()
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return Failed("neither a network namespace nor a user namespace with one can be made (root, or "
                      "unprivileged user namespaces, are needed to run the tests)");
    if (!WriteProcFile("/proc/self/setgroups", "deny")) return Failed("writing /proc/self/setgroups");
    const std::string uidMap = std::to_string(uid) + " " + std::to_string(uid) + " 1";
    const std::string gidMap = std::to_string(gid) + " " + std::to_string(gid) + " 1";
    if (!WriteProcFile("/proc/self/uid_map", uidMap)) return Failed("writing /proc/self/uid_map");
    if (!WriteProcFile("/proc/self/gid_map", gidMap)) return Failed("writing /proc/self/gid_map");
    return {};
}

std::string BringLoopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Failed("a socket to bring the loopback up");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    std::string reason;
    if (ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
        reason = Failed("reading the loopback's flags");
    } else {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        if (ioctl(fd, SIOCSIFFLAGS, &request) != 0) reason = Failed("bringing the loopback up");
    }
    close(fd);
    return reason;
}

}  // namespace

std::string EnterPrivateNetwork()
{
    if (unshare(CLONE_NEWNET) != 0) {
        if (errno != EPERM) return Failed("making a network namespace");
        if (std::string reason = EnterAsUser(); !reason.empty()) return reason;
    }
    return BringLoopbackUp();
}

}  // namespace corvane_test
