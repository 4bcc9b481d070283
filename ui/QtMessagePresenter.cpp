/*
 * Shows a message request as a Qt message box and hands back the answer as a Win32 button ID. One
 * table of button and answer pairs, chosen by the style, drives the exchange: it fills the box,
 * finds the default button and translates the click back. With no application object, no box
 * appears and the style's default answer is returned at once.
 */
#include "ui/QtMessagePresenter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <vector>

namespace {

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<ButtonChoice> ButtonsOf(unsigned style)
{
    using B = QMessageBox;
    // An unknown type still yields an OK button, so the box can be answered.
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{B::Ok, IDOK}, {B::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{B::Yes, IDYES}, {B::No, IDNO}, {B::Cancel, IDCANCEL}};
    case MB_YESNO: return {{B::Yes, IDYES}, {B::No, IDNO}};
    case MB_RETRYCANCEL: return {{B::Retry, IDRETRY}, {B::Cancel, IDCANCEL}};
    default: return {{B::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(unsigned style)
{
    // The masked bits are compared as one value, not tested singly: MB_ICONEXCLAMATION (0x30)
    // contains the bits of both MB_ICONHAND (0x10) and MB_ICONQUESTION (0x20).
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

int ShowQtMessageBox(const MessageRequest& request)
{
    if (!qApp)
        return DefaultAnswer(request.style);
    auto* owner = static_cast<QWidget*>(request.owner);
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox box(IconOf(request.style), QString::fromLocal8Bit(request.caption.c_str()),
                    QString::fromLocal8Bit(request.text.c_str()), QMessageBox::NoButton, owner);
    if (request.style & MB_TOPMOST)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    const std::vector<ButtonChoice> buttons = ButtonsOf(request.style);
    for (const ButtonChoice& choice : buttons)
        box.addButton(choice.button);
    const int defaultAnswer = DefaultAnswer(request.style);
    for (const ButtonChoice& choice : buttons)
        if (choice.answer == defaultAnswer)
            box.setDefaultButton(choice.button);
    if ((request.style & MB_HELP) && request.help) {
        // Help opens the help topic and leaves the box open, so the button does not end it.
        QAbstractButton* help = box.addButton(QMessageBox::Help);
        if (auto* buttonBox = box.findChild<QDialogButtonBox*>())
            QObject::disconnect(help, nullptr, buttonBox, nullptr);
        // Capturing the request by reference works because exec() below returns before the request
        // can go out of scope.
        QObject::connect(help, &QAbstractButton::clicked, &box, [&request] { request.help(); });
    }
    box.exec();
    // A null result matches no entry, since each button looked up here was added above, so it
    // falls through to the escape order.
    const QAbstractButton* clicked = box.clickedButton();
    for (const ButtonChoice& choice : buttons)
        if (clicked == box.button(choice.button))
            return choice.answer;
    // Closed without a button: Cancel where there is one, else No, else the only button.
    for (int escape : {IDCANCEL, IDNO, IDOK})
        for (const ButtonChoice& choice : buttons)
            if (choice.answer == escape)
                return escape;
    // Reached by Abort/Retry/Ignore, which holds none of the three answers above.
    return defaultAnswer;
}

MessagePresenter InstallQtMessagePresenter()
{
    return SetMessagePresenter(ShowQtMessageBox);
}
