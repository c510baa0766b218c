/*
 * Shares one process-wide Watch between the window's thread and background work. The window's
 * event dispatcher sets busy when its loop wakes and clears it before blocking. Background work
 * waits on the condition variable in betweenPieces(). Each live Awaited counts in awaited, which
 * lets any wait end at once.
 */
#include "db/BackgroundYield.h"

#include <QAbstractEventDispatcher>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
struct Watch {
    std::mutex mutex;
    std::condition_variable idle;
    bool watching = false;
    bool busy = false;
    int awaited = 0;
};

Watch& watch()
{
    static Watch state;
    return state;
}

void setBusy(bool busy)
{
    Watch& state = watch();
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.busy = busy;
    }
    // Only going idle wakes the waiters; becoming busy gives them nothing to act on.
    if (!busy) {
        state.idle.notify_all();
    }
}
} // namespace

namespace BackgroundYield
{
void watchThisThread()
{
    Watch& state = watch();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Without an event dispatcher nothing is watched, so betweenPieces() never waits.
    if (!dispatcher) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        if (state.watching) {
            return;
        }
        state.watching = true;
        state.busy = true; // it is running now, to call this
    }
    // Both signals come from the watched thread itself, straight from its event loop.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [] { setBusy(true); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] { setBusy(false); });
}

void betweenPieces(int mostMs)
{
    Watch& state = watch();
    std::unique_lock<std::mutex> lock(state.mutex);
    // For example, with mostMs at 1000 and the window busy for 3 s, the piece goes on after 1 s.
    state.idle.wait_for(lock, std::chrono::milliseconds(mostMs), [&state] {
        return !state.watching || !state.busy || state.awaited > 0;
    });
}

Awaited::Awaited()
{
    Watch& state = watch();
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        ++state.awaited;
    }
    // Wakes a wait already in progress so it rechecks and sees awaited > 0.
    state.idle.notify_all();
}

Awaited::~Awaited()
{
    const std::lock_guard<std::mutex> lock(watch().mutex);
    --watch().awaited;
}
} // namespace BackgroundYield
