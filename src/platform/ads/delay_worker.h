// One worker thread that runs tasks once their delay has passed, the earliest due first (tasks due
// together run in the order they were given). The thread starts with the first task. Destruction
// stops it and joins it; tasks not yet due are dropped, so a task may not outlive what it refers to.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace lumetta {

class delay_worker {
public:
    delay_worker() = default;
    ~delay_worker();
    delay_worker(const delay_worker&) = delete;
    delay_worker& operator=(const delay_worker&) = delete;

    // Thread-safe.
    void after(double delay_s, std::function<void()> task);

private:
    using clock = std::chrono::steady_clock;
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::multimap<clock::time_point, std::function<void()>> m_tasks;
    std::thread m_thread;
};

}  // namespace lumetta
