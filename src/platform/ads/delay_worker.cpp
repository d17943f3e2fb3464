/*
 * A steady-clock queue of deadlines: callers insert and signal under one mutex, and the single
 * thread sleeps until the earliest deadline, then runs that task with the mutex released.
 */
#include "platform/ads/delay_worker.h"

#include <algorithm>

namespace lumetta {

delay_worker::~delay_worker() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void delay_worker::after(double delay_s, std::function<void()> task) {
    const auto due = clock::now() + std::chrono::duration_cast<clock::duration>(
                                        std::chrono::duration<double>(std::max(delay_s, 0.0)));
    {
        std::lock_guard lock(m_mutex);
        m_tasks.emplace(due, std::move(task));
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_all();
}

void delay_worker::run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_tasks.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto first = m_tasks.begin();
        if (first->first > clock::now()) {
            // Any wake-up restarts the loop, because a task with an earlier deadline may have
            // arrived or a stop been asked for.
            m_wake.wait_until(lock, first->first);
            continue;
        }
        std::function<void()> task = std::move(first->second);
        m_tasks.erase(first);
        // Unlocked so that the task may itself call after().
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace lumetta
