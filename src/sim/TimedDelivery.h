#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace tova::sim
{

// One background thread that runs jobs at their due times, in due order (jobs due at the same
// time in the order scheduled). Used to hand replies over after the keyboard's latency.
class TimedDelivery
{
public:
    using Clock = std::chrono::steady_clock;

    TimedDelivery();
    ~TimedDelivery(); // stops the thread; jobs not yet due are dropped

    void schedule(Clock::time_point due, std::function<void()> job);
    void cancelAll();

private:
    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::multimap<Clock::time_point, std::function<void()>> jobs;
    bool stopping = false;
    std::thread thread;
};

} // namespace tova::sim
