#pragma once

// Work in the background (the day's snapshot) gives way to the user's: between its pieces it waits while
// the window's thread is busy, that is from the moment its event loop wakes until it waits for events
// again. A fill, a save or a sort on the window's thread thus has the processor, the disk and the server
// to itself, and the background work goes on whenever the window is idle.
namespace BackgroundYield
{
// Watches the event loop of the calling thread (the window's). Once is enough; later calls do nothing.
void watchThisThread();

// Between two pieces of background work: returns once the watched thread waits for events, or after at
// most `mostMs` (so the work always moves on, however long the window stays busy), or at once when no
// thread is watched or the window's thread waits for the background work itself (Awaited).
void betweenPieces(int mostMs = 1000);

// While one lives, the window's thread waits for the background work to end: nothing pauses for it.
class Awaited
{
public:
    Awaited();
    ~Awaited();
    Awaited(const Awaited&) = delete;
    Awaited& operator=(const Awaited&) = delete;
};
} // namespace BackgroundYield
