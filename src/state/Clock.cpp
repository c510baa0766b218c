/*
 * Supplies the time and process exit, each replaceable in tests: a valid fixed time overrides the
 * clock, and a set handler replaces exiting.
 */
#include "state/Clock.h"

#include <cstdio>
#include <cstdlib>

namespace
{
QDateTime& fixedNow()
{
    static QDateTime value;
    return value;
}

std::function<void(int)>& exitHandler()
{
    static std::function<void(int)> handler;
    return handler;
}
} // namespace

namespace Clock
{
QDateTime now()
{
    return fixedNow().isValid() ? fixedNow() : QDateTime::currentDateTime();
}

void setNowForTesting(const QDateTime& fixed)
{
    fixedNow() = fixed;
}
} // namespace Clock

namespace ProcessExit
{
void exit(int code)
{
    if (exitHandler()) {
        exitHandler()(code);
        return;
    }
    // Flushes every output stream first because _Exit skips normal exit cleanup.
    std::fflush(nullptr);
    std::_Exit(code);
}

void setHandlerForTesting(std::function<void(int)> handler)
{
    exitHandler() = std::move(handler);
}
} // namespace ProcessExit
