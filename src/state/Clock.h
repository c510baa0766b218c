#pragma once

#include <QDateTime>
#include <functional>

// The one source of "now". Tests fix it to make display ranges and default names predictable.
namespace Clock
{
QDateTime now();
void setNowForTesting(const QDateTime& fixed); // an invalid date-time returns to the real clock
} // namespace Clock

// How the program ends at once (a book file missing at registration). Tests replace it to observe the
// exit instead of dying.
namespace ProcessExit
{
void exit(int code);
void setHandlerForTesting(std::function<void(int)> handler);
} // namespace ProcessExit
