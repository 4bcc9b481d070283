// The Qt message box behind the presenter: buttons, default button and the answers it gives
// back, clicked for real on the offscreen platform.
#include "ui/QtMessagePresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Clicks the button with `text` (or presses Escape when it is empty) in the next message box.
void AnswerNextBox(const QString& text, QStringList* seenButtons = nullptr, QString* seenDefault = nullptr)
{
    // Runs after this function has returned, so the lambda copies its arguments. What the two
    // pointers point to must live until the box is answered.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (seenButtons)
            for (QAbstractButton* b : box->buttons())
                seenButtons->append(b->text().remove('&'));
        if (seenDefault && box->defaultButton())
            *seenDefault = box->defaultButton()->text().remove('&');
        if (text.isEmpty()) {
            box->reject();
            return;
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove('&') == text) {
                b->click();
                return;
            }
        // The box is closed here too, because the call that opened it would otherwise never return
        // and the test would hang.
        ADD_FAILURE() << "no button " << text.toStdString();
        box->reject();
    });
}

struct Case {
    unsigned style;
    const char* click;  // empty: Escape
    int answer;
};

TEST(QtMessagePresenter, AnswersWithTheButtonClicked)
{
    // Escape answers Cancel where there is such a button, No for MB_YESNO, and OK when that is the
    // only button.
    const Case cases[] = {
        {MB_OK, "OK", IDOK},
        {MB_OK, "", IDOK},
        {MB_YESNO, "No", IDNO},
        {MB_YESNO, "", IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, "Yes", IDYES},
        {MB_YESNOCANCEL, "", IDCANCEL},
        {MB_OKCANCEL, "Cancel", IDCANCEL},
        {MB_ABORTRETRYIGNORE, "Ignore", IDIGNORE},
        {MB_RETRYCANCEL, "Retry", IDRETRY},
    };
    for (const Case& c : cases) {
        // Must come before ShowQtMessageBox, which blocks until the box is answered.
        AnswerNextBox(c.click);
        MessageRequest request{"text", "Sifton", c.style, nullptr};
        EXPECT_EQ(ShowQtMessageBox(request), c.answer) << "style " << c.style << " click " << c.click;
    }
}

TEST(QtMessagePresenter, ShowsTextCaptionAndDefaultButton)
{
    QStringList buttons;
    QString defaultButton;
    QString caption, text;
    // Queued ahead of the answer below, so that caption and text are read while the box is still
    // open.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
    });
    // The two variables are filled from inside PresentMessage, before the click on No ends it.
    AnswerNextBox("No", &buttons, &defaultButton);
    InstallQtMessagePresenter();
    EXPECT_EQ(PresentMessage("Replace the file?", "Sifton", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
              IDNO);
    // The presenter is shared by the whole program, so it is taken out again before other tests
    // present messages.
    SetMessagePresenter({});
    EXPECT_EQ(caption, "Sifton");
    EXPECT_EQ(text, "Replace the file?");
    EXPECT_EQ(buttons.size(), 3);
    // MB_DEFBUTTON2 picks the second of Yes, No and Cancel.
    EXPECT_EQ(defaultButton, "No");
}

}  // namespace
