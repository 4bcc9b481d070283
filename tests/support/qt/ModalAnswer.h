#pragma once
// Answers a modal dialog that is about to be shown: `answer` runs on it once it is the active
// modal widget, from the dialog's own event loop.

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

template <typename Dialog, typename Answer>
void WhenModal(Answer answer, int triesLeft = 2000)
{
    QTimer::singleShot(0, [answer, triesLeft]() mutable {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            answer(dialog);
        } else if (triesLeft > 0) {
            WhenModal<Dialog>(answer, triesLeft - 1);
        } else {
            ADD_FAILURE() << "the expected dialog was not shown";
        }
    });
}
