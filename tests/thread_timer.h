// thread_timer.h - a timer driver for the display-less test process (which
// has none): the handlers the game installs run on one thread of its own at
// their periods in real time, as on the library's timer thread, so the
// match and the front end can run as the game runs them.
#ifndef TEST_THREAD_TIMER_H
#define TEST_THREAD_TIMER_H

#include <allegro.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class ThreadTimer {
public:
    // Puts the driver in place while it lives.
    ThreadTimer()
    {
        saved = timer_driver;
        driver = TIMER_DRIVER{};
        driver.name = driver.desc = driver.ascii_name = "test thread timer";
        driver.install_int = install;
        driver.remove_int = remove;
        driver.rest = rest_for;
        running = true;
        worker = std::thread(run);
        timer_driver = &driver;
    }
    ~ThreadTimer()
    {
        running = false;
        worker.join();
        std::lock_guard<std::mutex> hold(lock);
        handlers.clear();
        timer_driver = saved;
    }

private:
    struct Handler {
        void (*proc)();
        std::chrono::microseconds period;
        std::chrono::steady_clock::time_point next;
    };
    static inline TIMER_DRIVER driver;
    static inline TIMER_DRIVER *saved;
    static inline std::mutex lock; // held while a handler runs
    static inline std::vector<Handler> handlers;
    static inline std::atomic<bool> running;
    static inline std::thread worker;

    static int install(void (*proc)(), long speed)
    {
        std::lock_guard<std::mutex> hold(lock);
        auto period = std::chrono::microseconds(speed * 1000000LL / TIMERS_PER_SECOND);
        for (Handler &h : handlers)
            if (h.proc == proc) {
                h.period = period;
                return 0;
            }
        handlers.push_back({proc, period, std::chrono::steady_clock::now() + period});
        return 0;
    }
    static void remove(void (*proc)())
    {
        std::lock_guard<std::mutex> hold(lock);
        for (size_t i = 0; i < handlers.size(); i++)
            if (handlers[i].proc == proc) {
                handlers.erase(handlers.begin() + i);
                return;
            }
    }
    static void rest_for(unsigned int ms, void (*callback)())
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            if (callback)
                callback();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    // Calls each handler that is due, in the order they were installed.
    static void run()
    {
        while (running) {
            {
                std::lock_guard<std::mutex> hold(lock);
                auto now = std::chrono::steady_clock::now();
                for (size_t i = 0; i < handlers.size(); i++)
                    if (handlers[i].next <= now) {
                        handlers[i].next += handlers[i].period;
                        handlers[i].proc();
                    }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
};

#endif
