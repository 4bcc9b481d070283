// edhost [--action NAME]... [--quit-after MS] [FILE [TEXT [LINE [OPTIONS [COLUMN LENGTH [FORMAT]]]]]]
//
// Loads the editor library from the folder of this program, calls Ed_Init, Ed_GetDfltEditor
// and Ed_FindString with the arguments, and runs until the editor window is closed (or for MS
// milliseconds); then Ed_CanClose and, when it agrees, Ed_UnInit(true), and unloads the library.
// --action NAME triggers the editor's action of that name once the window shows (EditFind,
// EditReplace, EditGoto, ...). Exits 0 when the library served the built-in editor.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

#include "EditorContract.h"

namespace {

std::intptr_t ShowHelpTopic(void* /*owner*/, const char* title, const char* topicFile)
{
    std::printf("help: %s (%s)\n", title ? title : "", topicFile ? topicFile : "");
    return 0;
}

template <typename T>
T Resolve(void* library, const char* name)
{
    void* symbol = dlsym(library, name);
    if (!symbol) {
        std::fprintf(stderr, "edhost: %s is missing: %s\n", name, dlerror());
        std::exit(2);
    }
    return reinterpret_cast<T>(symbol);
}

QWidget* EditorWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "frmEdit")
            return widget;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::vector<std::string> actions;
    int quitAfter = -1;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--action" && i + 1 < argc)
            actions.push_back(argv[++i]);
        else if (arg == "--quit-after" && i + 1 < argc)
            quitAfter = std::atoi(argv[++i]);
        else
            args.push_back(arg);
    }
    auto number = [&](std::size_t i, long fallback) { return i < args.size() ? std::strtol(args[i].c_str(), nullptr, 0) : fallback; };

    QMainWindow host;
    host.setWindowTitle("edhost");
    const std::string path = (QFileInfo(QCoreApplication::applicationDirPath() + "/" + kEditorLibraryName))
                                 .absoluteFilePath()
                                 .toStdString();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "edhost: cannot load %s: %s\n", path.c_str(), dlerror());
        return 2;
    }
    auto init = Resolve<TEd_Init>(library, "Ed_Init");
    auto findString = Resolve<TEd_FindString>(library, "Ed_FindString");
    auto unInit = Resolve<TEd_UnInit>(library, "Ed_UnInit");
    auto defaultEditor = Resolve<TEd_GetDfltEditor>(library, "Ed_GetDfltEditor");
    auto canClose = Resolve<TEd_CanClose>(library, "Ed_CanClose");

    if (!init(&application, ShowHelpTopic)) {
        std::fprintf(stderr, "edhost: the editor did not start\n");
        return 1;
    }
    const int kind = defaultEditor();
    std::printf("editor kind: %d\n", kind);
    const std::string file = args.size() > 0 ? args[0] : "";
    const std::string text = args.size() > 1 ? args[1] : "";
    findString(file.c_str(), text.c_str(), static_cast<std::int32_t>(number(2, 1)),
               static_cast<std::uint32_t>(number(3, 0)), static_cast<std::uint16_t>(number(6, 0)),
               static_cast<std::int32_t>(number(4, 0)), static_cast<std::int32_t>(number(5, static_cast<long>(text.size()))));

    QTimer::singleShot(500, [&] {
        if (QWidget* editor = EditorWindow())
            for (const std::string& name : actions)
                if (auto* action = editor->findChild<QAction*>(QString::fromStdString(name)))
                    action->trigger();
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* editor = EditorWindow();
        if (!editor || !editor->isVisible())
            application.quit();
    });
    watch.start(200);
    if (quitAfter >= 0)
        QTimer::singleShot(quitAfter, &application, &QCoreApplication::quit);
    application.exec();

    const bool mayClose = canClose();
    std::printf("may close: %d\n", mayClose ? 1 : 0);
    if (mayClose)
        unInit(true);
    dlclose(library);
    return kind == BuiltIn ? 0 : 1;
}
