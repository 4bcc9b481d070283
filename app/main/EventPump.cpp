/*
 * Runs Qt's pending events when they are due, then restarts the interval.
 */
#include "main/EventPump.h"

#include <QCoreApplication>

void TEventPump::Pump(bool now)
{
    if (!Due(now))
        return;
    QCoreApplication::processEvents();
    last = std::chrono::steady_clock::now();
}
