#pragma once

namespace tova::sim
{

// Faults of one programming dialogue (the boot loader's, or the Bluetooth chip's), counted per
// session: step 1 is the start request, then every further request of the session (erase, each
// data block, finish). Each fault fires once and then clears itself, so that a retry succeeds.
struct ProgrammingFaults
{
    int errorAtStep = -1;   // that request is refused with errorStatus and not carried out
    int errorStatus = 7;    // "Error while programming chipset"
    int dropAtStep = -1;    // that request is carried out but its acknowledge is lost
    int unplugAtBlock = -1; // the keyboard unplugs when the n-th data block arrives (1 = first)
};

// Where a programming session stands against its faults.
class ProgrammingSteps
{
public:
    enum class Fault
    {
        None,
        Error,
        Drop,
        Unplug,
    };

    void startSession()
    {
        step = 0;
        block = 0;
    }

    // Counts one request of the session and says which fault, if any, it meets.
    Fault next(ProgrammingFaults& faults, bool isBlock)
    {
        ++step;
        if (isBlock && ++block == faults.unplugAtBlock)
        {
            faults.unplugAtBlock = -1;
            return Fault::Unplug;
        }
        if (step == faults.errorAtStep)
        {
            faults.errorAtStep = -1;
            return Fault::Error;
        }
        if (step == faults.dropAtStep)
        {
            faults.dropAtStep = -1;
            return Fault::Drop;
        }
        return Fault::None;
    }

private:
    int step = 0;
    int block = 0;
};

} // namespace tova::sim
