/*
 * One shared AppState created on first use; reset restores defaults.
 */
#include "app/AppState.h"

AppState& AppState::instance()
{
    static AppState state;
    return state;
}

void AppState::reset()
{
    *this = AppState();
}
