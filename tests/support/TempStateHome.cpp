/*
 * Keeps a copy of the old XDG_STATE_HOME, so that the destructor can tell an empty value from an
 * unset one.
 */
#include "TempStateHome.h"

#include <cstdlib>

TempStateHome::TempStateHome()
{
    if (const char* old = std::getenv("XDG_STATE_HOME"))
        saved = old;
    setenv("XDG_STATE_HOME", dir.Path().c_str(), 1);
}

TempStateHome::~TempStateHome()
{
    if (saved)
        setenv("XDG_STATE_HOME", saved->c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}
