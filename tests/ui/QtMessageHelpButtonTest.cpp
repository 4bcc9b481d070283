// A message box with a Help button: Help does its work and leaves the box open; OK ends it.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/QtMessagePresenter.h"

namespace {

// Finds a button by its label without the & that marks the shortcut letter. text() returns a copy,
// so the button keeps its own; null means there is no such button.
QAbstractButton* Button(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text().remove('&') == text)
            return b;
    return nullptr;
}

TEST(QtMessageHelpButton, HelpRunsAndLeavesTheBoxOpen)
{
    int helpCalls = 0;
    bool openAfterHelp = false;
    // ShowQtMessageBox returns only when the box is closed, so the clicks are queued first and run
    // in the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QAbstractButton* help = Button(box, "Help");
        ASSERT_NE(help, nullptr);
        help->click();
        // Looks one turn of the event loop later, when a box closing on Help would be gone, then
        // ends the call with OK.
        QTimer::singleShot(0, [&, box] {
            openAfterHelp = QApplication::activeModalWidget() == box && box->isVisible();
            Button(box, "OK")->click();
        });
    });
    MessageRequest request{"No file spec", "Sifton", MB_OK | MB_ICONQUESTION | MB_HELP, nullptr, [&] { ++helpCalls; }};
    EXPECT_EQ(ShowQtMessageBox(request), IDOK);
    EXPECT_EQ(helpCalls, 1);
    EXPECT_TRUE(openAfterHelp);
}

}  // namespace
