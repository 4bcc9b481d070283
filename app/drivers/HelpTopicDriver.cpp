// help-topic-driver [TITLE [TOPIC]]: starts help as the program does and opens one topic
// ("The_main_window.htm" titled "Main window" by default; an empty TOPIC opens the help file
// alone). Runs until the help window is closed; ends with 1 when help could not be shown.
#include <QApplication>

#include "help/Htmlhlp.h"
#include "ui/QtMessagePresenter.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    InstallQtMessagePresenter();
    const char* title = argc > 1 ? argv[1] : "Main window";
    const char* topic = argc > 2 ? (*argv[2] ? argv[2] : nullptr) : "The_main_window.htm";
    InitHelp();
    const bool shown = ShowHelpTopic(nullptr, title, topic) != 0;
    const int result = shown ? application.exec() : 1;
    CloseHelp();
    return result;
}
