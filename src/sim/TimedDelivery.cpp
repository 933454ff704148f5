#include "sim/TimedDelivery.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace tova::sim
{

namespace
{
// A condition variable wakes up late by tens of microseconds (the timer slack, lowered below, and
// the scheduler): the last stretch before a job is due is spun out, so that a 1 ms latency stays
// close to 1 ms.
constexpr auto kSpinWindow = std::chrono::microseconds(100);
} // namespace

TimedDelivery::TimedDelivery() : thread([this] { run(); }) {}

TimedDelivery::~TimedDelivery()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void TimedDelivery::schedule(Clock::time_point due, std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.emplace(due, std::move(job));
    }
    wake.notify_all();
}

void TimedDelivery::cancelAll()
{
    std::lock_guard<std::mutex> lock(mutex);
    jobs.clear();
}

void TimedDelivery::run()
{
#if defined(__linux__)
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0); // wake-ups as precise as the kernel allows
#endif
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping)
    {
        if (jobs.empty())
        {
            wake.wait(lock);
            continue;
        }
        const auto due = jobs.begin()->first;
        const auto now = Clock::now();
        if (due - now > kSpinWindow)
        {
            wake.wait_until(lock, due - kSpinWindow);
            continue;
        }
        if (now < due)
        {
            lock.unlock();
            while (Clock::now() < due)
            {
            }
            lock.lock();
            continue;
        }
        auto job = std::move(jobs.begin()->second);
        jobs.erase(jobs.begin());
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace tova::sim
