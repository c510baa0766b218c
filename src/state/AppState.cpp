/*
 * Holds the single program-wide state and opens the current book by its stored name.
 */
#include "state/AppState.h"

#include "db/BookDatabase.h"

AppState& AppState::instance()
{
    static AppState state;
    return state;
}

void AppState::reset()
{
    *this = AppState();
}

bool OpenBookDatabase(BookConnection* connection)
{
    return connection->open(AppState::instance().m_strBookName);
}
