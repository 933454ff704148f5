#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The few UNIX-domain socket operations the virtual MIDI bus needs, kept apart from its logic.
// Every descriptor made here is non-blocking and closed on exec.
namespace tova::bus
{

// Wakes a poll() loop from another thread: poll readFd() for input, call wake() to interrupt.
class WakePipe
{
public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    bool isValid() const { return fds[0] >= 0; }
    int readFd() const { return fds[0]; }
    void wake();
    void drain();

private:
    int fds[2] = {-1, -1};
};

// Where a listening socket was made, so that only our own file is removed afterwards.
struct ListeningSocket
{
    int fd = -1;
    uint64_t device = 0, inode = 0;
};

// Listens at path. A socket file nobody listens on any more is replaced; a live one, a file that
// is not a socket, or a path too long for a socket address fails (fd -1).
ListeningSocket listenAt(const juce::String& path);

// Removes the socket file at path if it is still the one listenAt made.
void removeSocketFile(const juce::String& path, const ListeningSocket& socket);

// A new connection from the listening socket, or -1 with errno telling why: EAGAIN when none is
// waiting, EMFILE and the like when the process or the system is out of descriptors or memory.
int acceptConnection(int listenFd);

// Connects to the socket at path; -1 when nothing listens there.
int connectTo(const juce::String& path);

// Writes all of data, waiting at most timeoutMs for room in the socket's buffer. False when the
// connection is gone or the peer did not read in time.
bool writeAll(int fd, const uint8_t* data, size_t size, int timeoutMs);

enum class ReadResult
{
    Data,
    WouldBlock,
    Closed, // end of stream or a broken connection
};

// Reads what is there, at most capacity bytes; size receives the count.
ReadResult readSome(int fd, uint8_t* buffer, size_t capacity, size_t& size);

// Writes what the socket's buffer takes now, at most size bytes, without waiting; written
// receives the count. Data when something was written, WouldBlock when the buffer is full.
ReadResult writeSome(int fd, const uint8_t* data, size_t size, size_t& written);

// Both directions stop at once: the peer sees the end of the stream, a poll() on fd wakes up.
void shutdownBoth(int fd);
void closeFd(int fd);

// Waits until one of fds is readable (or broken), or timeoutMs passes (-1: no limit). ready[i]
// is set for each fd that needs attention. False on an unexpected poll() failure.
bool waitReadable(const int* fds, bool* ready, size_t count, int timeoutMs);

// One descriptor of a poll round: what is asked of it and what it answered. A negative fd is
// skipped.
struct PollSlot
{
    int fd = -1;
    bool wantWrite = false;
    bool readable = false; // data, the end of the stream or an error: reading tells which
    bool writable = false; // room in the buffer, or an error: writing tells which
};

// Waits until one of slots needs attention or timeoutMs passes (-1: no limit). False on an
// unexpected poll() failure.
bool waitForSlots(std::vector<PollSlot>& slots, int timeoutMs);

// True when a connection waits on the listening socket to be accepted; does not wait.
bool connectionWaiting(int listenFd);

} // namespace tova::bus
