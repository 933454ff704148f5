#pragma once

// The table both transfer benches print: for a simulated reply latency of 0 and 1 ms, the median
// of several runs, its round trips, the floor they set (round trips x latency, one request in
// flight at a time) and elapsed / floor.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench
{

struct Run
{
    double elapsedMs = 0;
    int roundTrips = 0;
    bool complete = false;
};

// Returns the program's exit code: 1 when a run did not complete.
inline int printLatencyTable(const char* what, int repeats, const std::function<Run(int latencyMs)>& measure)
{
    std::printf("%s, median of %d\n", what, repeats);
    std::printf("%10s %12s %12s %14s %8s\n", "latency", "elapsed", "round trips", "lower bound", "ratio");
    for (int latency : {0, 1})
    {
        std::vector<Run> runs;
        for (int i = 0; i < repeats; ++i)
            runs.push_back(measure(latency));
        if (!std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.complete; }))
        {
            std::printf("%8d ms   a run did not complete\n", latency);
            return 1;
        }
        std::sort(runs.begin(), runs.end(),
                  [](const Run& a, const Run& b) { return a.elapsedMs < b.elapsedMs; });
        const auto& median = runs[size_t(repeats / 2)];
        const double floorMs = double(median.roundTrips) * latency;
        if (latency == 0)
            std::printf("%8d ms %9.2f ms %12d %11.2f ms %8s\n", latency, median.elapsedMs, median.roundTrips,
                        floorMs, "-");
        else
            std::printf("%8d ms %9.2f ms %12d %11.2f ms %8.3f\n", latency, median.elapsedMs,
                        median.roundTrips, floorMs, median.elapsedMs / floorMs);
    }
    return 0;
}

} // namespace bench
