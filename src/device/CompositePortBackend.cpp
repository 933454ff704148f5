/*
 * Joins several port backends into one list: names are concatenated in backend order, and each
 * backend's count is kept under countsLock. Opening a port maps the joined index back to a backend
 * and its own index. The counts come from the latest inputNames() or outputNames() call, so names
 * must be listed before opening; with no listing the counts are empty and nothing opens.
 */
#include "device/MidiPortBackend.h"

namespace tova
{

namespace
{

// Finds the backend that holds index in a concatenated list; index becomes its own index there.
template <typename Backends>
MidiPortBackend* locate(const Backends& backends, const std::vector<int>& counts, int& index)
{
    if (index < 0)
        return nullptr;
    // With counts {2, 3}, index 3 is not below 2, becomes 1 and is below 3, so the second backend
    // opens its port 1. A negative index, or one past the total, gives nullptr.
    for (size_t i = 0; i < counts.size() && i < backends.size(); ++i)
    {
        if (index < counts[i])
            return backends[i].get();
        index -= counts[i];
    }
    return nullptr;
}

} // namespace

juce::StringArray CompositePortBackend::inputNames()
{
    juce::StringArray names;
    std::vector<int> counts;
    for (auto& backend : backends)
    {
        const auto part = backend->inputNames();
        names.addArray(part);
        counts.push_back(part.size());
    }
    // The lock is held only to store the counts, never while a backend lists its ports.
    std::lock_guard<std::mutex> guard(countsLock);
    inputCounts = std::move(counts);
    return names;
}

juce::StringArray CompositePortBackend::outputNames()
{
    juce::StringArray names;
    std::vector<int> counts;
    for (auto& backend : backends)
    {
        const auto part = backend->outputNames();
        names.addArray(part);
        counts.push_back(part.size());
    }
    std::lock_guard<std::mutex> guard(countsLock);
    outputCounts = std::move(counts);
    return names;
}

std::unique_ptr<MidiInputPort> CompositePortBackend::openInput(int index, MidiMessageCallback callback)
{
    MidiPortBackend* backend;
    {
        // The backend is found under the lock but opened outside it, so a slow open does not block
        // a concurrent listing.
        std::lock_guard<std::mutex> guard(countsLock);
        backend = locate(backends, inputCounts, index);
    }
    return backend != nullptr ? backend->openInput(index, std::move(callback)) : nullptr;
}

std::unique_ptr<MidiOutputPort> CompositePortBackend::openOutput(int index)
{
    MidiPortBackend* backend;
    {
        std::lock_guard<std::mutex> guard(countsLock);
        backend = locate(backends, outputCounts, index);
    }
    return backend != nullptr ? backend->openOutput(index) : nullptr;
}

} // namespace tova
