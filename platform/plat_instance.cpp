#include "plat_instance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "plat_clock.h"
#include "plat_internal.h"

namespace {

int g_lockFd = -1;
int g_listenFd = -1;
int g_stopPipe[2] = {-1, -1};
std::thread g_listener;
std::string g_socketPath;

constexpr char kRaiseRequest = 'R';

// The folder of the per-user lock: the session's runtime folder, else a
// folder of our own in /tmp that nobody else may own or replace.
bool InstanceFolder(const char* codeName, std::string& dir)
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        dir = runtime;
        return true;
    }
    dir = "/tmp/" + std::string(codeName) + "-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

bool MakeAddress(const std::string& path, sockaddr_un& addr)
{
    if (path.size() >= sizeof addr.sun_path) return false;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.c_str(), path.size());
    return true;
}

void Listen(int listenFd, int stopFd)
{
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // A peer that connects and sends nothing must not hold the listener.
        pollfd in = {fd, POLLIN, 0};
        char c = 0;
        if (poll(&in, 1, 1000) > 0 && read(fd, &c, 1) == 1 && c == kRaiseRequest) PlatRequestRaise();
        close(fd);
    }
}

bool StartListening(const std::string& path)
{
    sockaddr_un addr {};
    if (!MakeAddress(path, addr)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Holding the lock makes any socket file left here a stale one.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0 ||
        pipe2(g_stopPipe, O_CLOEXEC) != 0) {
        close(fd);
        return false;
    }
    g_listenFd = fd;
    g_socketPath = path;
    g_listener = std::thread(Listen, g_listenFd, g_stopPipe[0]);
    return true;
}

// The first instance may still be starting and not yet listening, so the
// request is tried for a short while.
void AskToRaise(const std::string& path)
{
    sockaddr_un addr {};
    if (!MakeAddress(path, addr)) return;
    for (int attempt = 0; attempt < 40; ++attempt) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            const char c = kRaiseRequest;
            [[maybe_unused]] const ssize_t n = write(fd, &c, 1);
            close(fd);
            return;
        }
        close(fd);
        PlatSleep(50);
    }
}

}  // namespace

bool PlatInstanceAcquire(const char* codeName)
{
    if (g_lockFd >= 0) return true;
    std::string dir;
    if (!InstanceFolder(codeName, dir)) return true;
    const std::string base = dir + "/" + codeName;
    const int fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        close(fd);
        if (!taken) return true;
        AskToRaise(base + ".sock");
        return false;
    }
    g_lockFd = fd;
    StartListening(base + ".sock");
    return true;
}

void PlatInstanceRelease()
{
    if (g_listenFd >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = write(g_stopPipe[1], &c, 1);
        g_listener.join();
        close(g_listenFd);
        close(g_stopPipe[0]);
        close(g_stopPipe[1]);
        g_listenFd = g_stopPipe[0] = g_stopPipe[1] = -1;
        // Unlinked while the lock is still held, so it is never a new
        // instance's socket that goes.
        unlink(g_socketPath.c_str());
        g_socketPath.clear();
    }
    if (g_lockFd >= 0) {
        close(g_lockFd);
        g_lockFd = -1;
    }
}
