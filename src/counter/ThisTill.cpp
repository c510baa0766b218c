/*
 * Names the till by the host name and stamps counter steps with the clock's stored time, the user
 * and that name.
 */
#include "counter/ThisTill.h"

#include "db/DateText.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QSysInfo>

namespace ThisTill
{
QString name()
{
    return QSysInfo::machineHostName();
}

CounterSale now()
{
    return {DateText::toStored(Clock::now()), AppState::instance().m_strUserName, name()};
}
} // namespace ThisTill
