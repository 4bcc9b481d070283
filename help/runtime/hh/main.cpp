// HH.EXE: the stand-alone help viewer. "HH.EXE Sifton.chm" opens a help file at its default
// topic, "HH.EXE Sifton.chm::/HTML_Files/The_main_window.htm" at a topic.

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "HtmlHelpApi.h"

// Opens the one address given on the command line and runs the event loop until the viewer ends. A
// wrong argument count exits with 2; an address that cannot be opened is reported and exits with
// 1.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("HTML Help");
    QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "Usage: HH.EXE FILE.chm[::/TOPIC.htm]\n");
        return 2;
    }
    QByteArray address = arguments[1].toUtf8();
    if (HtmlHelpA(nullptr, address.constData(), HH_DISPLAY_TOPIC, 0))
        return QApplication::exec() + (HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0) ? 1 : 0);

    QString message = QObject::tr("Cannot open the help file \"%1\": %2")
                          .arg(arguments[1], QString::fromLocal8Bit(std::strerror(errno)));
    // The text goes to stderr first because the message box blocks until it is dismissed.
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    QMessageBox::warning(nullptr, QObject::tr("HTML Help"), message);
    return 1;
}
