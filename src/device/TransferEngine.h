#pragma once

#include <vector>

namespace tova
{

class MidiController;

// The reply-driven transfer engine: read and write queues, one register per round trip, each
// step started by the reply to the one before; a write whose acknowledge never comes is read
// back. It works on the controller's queue, flags and register image, which stay the
// controller's public names for the panels and tests, and tells the controller's transfer role
// how every transfer ends.
class TransferEngine
{
public:
    explicit TransferEngine(MidiController& controller) : c(controller) {}

    void startRead();
    void startWrite();
    void startReadQueue(const std::vector<int>& registers);
    void startWriteQueue(const std::vector<int>& registers);
    void readRegister(int index);
    void writeRegister(int index, bool send);
    void readAllRegisters();

    // Replies and their absence.
    void readDone(int code);
    void writeDone(int code);
    void takeReadValue(); // a late value: into the image and to its owner, the queue stays ended
    void timedOut(bool unanswered);

    void emptyQueue();

private:
    void readBack();
    void finishRead();
    void finishReadBack(int code);
    void loadQueue(const std::vector<int>& registers);
    void countQueue();
    bool queueAtEnd() const;

    MidiController& c;
};

} // namespace tova
