/*
 * Wraps the POSIX calls for UNIX-domain stream sockets used by the bus: creating, listening,
 * accepting and connecting, where each resulting descriptor is made non-blocking and
 * close-on-exec, with SIGPIPE suppressed where the platform allows it. listenAt replaces only a
 * stale socket file and records its device and inode, so that removeSocketFile later unlinks
 * nothing but that file. The read and write helpers retry EINTR and turn errno into a ReadResult.
 * The poll helpers report which descriptors need attention, and WakePipe lets another thread
 * interrupt such a poll.
 */
#include "device/BusSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace tova::bus
{

namespace
{

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL; // a vanished peer must not kill the process with SIGPIPE
#else
// Without MSG_NOSIGNAL sends pass no flag, and noSigPipe sets SO_NOSIGPIPE on each socket where
// that option exists.
constexpr int kSendFlags = 0;
#endif

void noSigPipe([[maybe_unused]] int fd)
{
#ifdef SO_NOSIGPIPE
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof(on));
#endif
}

bool makeNonBlocking(int fd)
{
    // Adds O_NONBLOCK to the existing status flags and sets FD_CLOEXEC. Any failing fcntl gives
    // false.
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

int newSocket()
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // A socket that cannot be made non-blocking is closed, so no descriptor leaks on failure.
    if (!makeNonBlocking(fd))
    {
        close(fd);
        return -1;
    }
    noSigPipe(fd);
    return fd;
}

bool makeAddress(const juce::String& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    const auto size = path.getNumBytesAsUTF8();
    // Failing at a size equal to sun_path keeps the terminating zero that the memset wrote. Where
    // sun_path holds 108 bytes, a 107-byte path fits and a 108-byte one fails. An empty path also
    // fails.
    if (size == 0 || size >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.toRawUTF8(), size);
    return true;
}

bool pollOne(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;)
    {
        // A timeout of 0 only checks. After EINTR the poll starts again with the full timeout, and
        // 0 ready descriptors (timed out) gives false.
        const int n = poll(&p, 1, timeoutMs);
        if (n >= 0)
            return n > 0;
        if (errno != EINTR)
            return false;
    }
}

// True when a process listens at address. A full backlog (EAGAIN) counts as listening.
bool someoneListens(const sockaddr_un& address)
{
    const int probe = newSocket();
    if (probe < 0)
        return true; // cannot tell: leave the file alone
    // The probe is non-blocking, so connect never waits. Any other error, such as the refusal a
    // file with no listener gives, marks the file as stale.
    const bool answered = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ||
                          errno == EAGAIN || errno == EINPROGRESS;
    close(probe);
    return answered;
}

} // namespace

WakePipe::WakePipe()
{
    // On any failure both ends are closed and set to -1, so isValid() reports false.
    if (pipe(fds) != 0 || !makeNonBlocking(fds[0]) || !makeNonBlocking(fds[1]))
    {
        closeFd(fds[0]);
        closeFd(fds[1]);
        fds[0] = fds[1] = -1;
    }
}

WakePipe::~WakePipe()
{
    closeFd(fds[0]);
    closeFd(fds[1]);
}

void WakePipe::wake()
{
    const uint8_t byte = 1;
    // A full pipe already wakes the reader, so a failed write loses nothing.
    [[maybe_unused]] const auto written = write(fds[1], &byte, 1);
}

void WakePipe::drain()
{
    uint8_t buffer[64];
    // Reads until read() returns 0 or -1, which an empty non-blocking pipe gives with EAGAIN, so
    // many wake() calls collapse into one wake-up.
    while (read(fds[0], buffer, sizeof(buffer)) > 0)
    {
    }
}

ListeningSocket listenAt(const juce::String& path)
{
    ListeningSocket result;
    sockaddr_un address;
    if (!makeAddress(path, address))
        return result;

    struct stat info;
    // lstat does not follow a symlink, so a link at path is not a socket and makes listenAt fail.
    if (lstat(address.sun_path, &info) == 0)
    {
        // Never delete what is not a socket, nor the bus of a host that is still running.
        if (!S_ISSOCK(info.st_mode) || someoneListens(address))
            return result;
        if (unlink(address.sun_path) != 0)
            return result;
    }

    const int fd = newSocket();
    if (fd < 0)
        return result;
    // The stat after bind records the device and inode of the file just created, which
    // removeSocketFile compares later.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 16) != 0 ||
        stat(address.sun_path, &info) != 0)
    {
        close(fd);
        return result;
    }
    result.fd = fd;
    result.device = static_cast<uint64_t>(info.st_dev);
    result.inode = static_cast<uint64_t>(info.st_ino);
    return result;
}

void removeSocketFile(const juce::String& path, const ListeningSocket& socket)
{
    sockaddr_un address;
    struct stat info;
    // If another host replaced the file after ours, its device or inode differs and the file
    // stays.
    if (makeAddress(path, address) && lstat(address.sun_path, &info) == 0 && S_ISSOCK(info.st_mode) &&
        static_cast<uint64_t>(info.st_dev) == socket.device &&
        static_cast<uint64_t>(info.st_ino) == socket.inode)
        unlink(address.sun_path);
}

int acceptConnection(int listenFd)
{
    for (;;)
    {
        const int fd = accept(listenFd, nullptr, nullptr);
        if (fd < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // A connection that cannot be made non-blocking is closed and the loop accepts the next
        // one. A failed accept returns -1 with accept's errno left in place.
        if (makeNonBlocking(fd))
        {
            noSigPipe(fd);
            return fd;
        }
        close(fd);
    }
}

int connectTo(const juce::String& path)
{
    sockaddr_un address;
    if (!makeAddress(path, address))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // A blocking connect waits while the host's backlog is full; the send time-out bounds that.
    timeval limit{2, 0};
    // Setting the time-out back to zero after connect removes the limit again, before the
    // descriptor is made non-blocking.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    const int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    timeval none{0, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof(none));
    if (result != 0 || !makeNonBlocking(fd))
    {
        close(fd);
        return -1;
    }
    noSigPipe(fd);
    return fd;
}

bool writeAll(int fd, const uint8_t* data, size_t size, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once for the whole write: with timeoutMs 100 and 70 ms already spent
    // waiting, the next poll waits at most 30 ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (size > 0)
    {
        const auto n = send(fd, data, size, kSendFlags);
        if (n > 0)
        {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !pollOne(fd, POLLOUT, static_cast<int>(left)))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

ReadResult writeSome(int fd, const uint8_t* data, size_t size, size_t& written)
{
    written = 0;
    for (;;)
    {
        // Makes a single send and retries only EINTR. A zero return or any other error counts as
        // Closed.
        const auto n = send(fd, data, size, kSendFlags);
        if (n > 0)
        {
            written = static_cast<size_t>(n);
            return ReadResult::Data;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return ReadResult::WouldBlock;
        return ReadResult::Closed;
    }
}

ReadResult readSome(int fd, uint8_t* buffer, size_t capacity, size_t& size)
{
    size = 0;
    for (;;)
    {
        // recv returning 0 is the peer's end of stream, reported as Closed.
        const auto n = recv(fd, buffer, capacity, 0);
        if (n > 0)
        {
            size = static_cast<size_t>(n);
            return ReadResult::Data;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return ReadResult::WouldBlock;
        return ReadResult::Closed;
    }
}

void shutdownBoth(int fd)
{
    // Negative descriptors are ignored, so calling this and closeFd on a descriptor already set to
    // -1 does nothing.
    if (fd >= 0)
        shutdown(fd, SHUT_RDWR);
}

void closeFd(int fd)
{
    if (fd >= 0)
        close(fd);
}

bool waitReadable(const int* fds, bool* ready, size_t count, int timeoutMs)
{
    std::vector<pollfd> polled(count);
    for (size_t i = 0; i < count; ++i)
        polled[i] = {fds[i], POLLIN, 0};
    for (;;)
    {
        // When poll times out it still returns true, with every ready[i] false. Hang-ups and
        // errors count as ready so that the caller's read reports Closed.
        const int n = poll(polled.data(), static_cast<nfds_t>(count), timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        for (size_t i = 0; i < count; ++i)
            ready[i] = (polled[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
        return true;
    }
}

bool waitForSlots(std::vector<PollSlot>& slots, int timeoutMs)
{
    std::vector<pollfd> polled(slots.size());
    for (size_t i = 0; i < slots.size(); ++i)
        polled[i] = {slots[i].fd, static_cast<short>(POLLIN | (slots[i].wantWrite ? POLLOUT : 0)), 0};
    for (;;)
    {
        const int n = poll(polled.data(), static_cast<nfds_t>(polled.size()), timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        for (size_t i = 0; i < slots.size(); ++i)
        {
            const auto events = polled[i].revents;
            slots[i].readable = (events & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
            slots[i].writable = (events & (POLLOUT | POLLERR | POLLNVAL)) != 0;
        }
        return true;
    }
}

bool connectionWaiting(int listenFd)
{
    // Uses a zero timeout, so this never blocks, and a negative descriptor gives false.
    return listenFd >= 0 && pollOne(listenFd, POLLIN, 0);
}

} // namespace tova::bus
