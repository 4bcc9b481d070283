/*
 * Loads the editor library into the test process, resolves its entry points and operates the
 * window it shows. Library and test share one QApplication, so the window is found by object name
 * among the top-level widgets and its controls among its children. A modal box blocks the call
 * that raised it, but its nested event loop still runs a 5 ms timer, which records the box and
 * clicks an answer. Answers and handlers must therefore be queued before the action that needs
 * them.
 */
#include "EditorHarness.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include <dlfcn.h>
#include <stdexcept>

// Static because the help callback is a plain function that is given no EditorLibrary; the list
// outlives each load.
std::vector<std::string> EditorLibrary::helpRequests;

std::string Utf16le(const std::string& latin)
{
    std::string out = "\xFF\xFE";
    // Latin-1 codes equal the first 256 Unicode code points, so a zero high byte completes each
    // unit: 'A' becomes 41 00.
    for (char c : latin) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

namespace {

std::intptr_t RecordHelp(void* /*owner*/, const char* title, const char* topic)
{
    EditorLibrary::helpRequests.push_back(std::string(title) + "|" + (topic ? topic : ""));
    return 1;
}

template <typename T>
T Resolve(void* handle, const char* name)
{
    void* symbol = dlsym(handle, name);
    if (!symbol)
        throw std::runtime_error(std::string("missing export ") + name);
    // Nothing checks T against the real function, so the types in the contract header must match
    // the exports.
    return reinterpret_cast<T>(symbol);
}

}  // namespace

EditorLibrary::EditorLibrary()
{
    host.setObjectName("hostMainWindow");
    const std::string path = std::string(SIFTON_BUILD_DIR) + "/" + kEditorLibraryName;
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw std::runtime_error(std::string("cannot load the editor library: ") + dlerror());
    Ed_Init = Resolve<TEd_Init>(handle, "Ed_Init");
    Ed_FindString = Resolve<TEd_FindString>(handle, "Ed_FindString");
    Ed_UnInit = Resolve<TEd_UnInit>(handle, "Ed_UnInit");
    Ed_GetDfltEditor = Resolve<TEd_GetDfltEditor>(handle, "Ed_GetDfltEditor");
    Ed_CanClose = Resolve<TEd_CanClose>(handle, "Ed_CanClose");
}

EditorLibrary::~EditorLibrary()
{
    Unload();
}

void EditorLibrary::Unload()
{
    if (!handle)
        return;
    // Pending events run before dlclose, while the library's code is still mapped. The null handle
    // afterwards makes a second call do nothing.
    Ed_UnInit(true);
    Pump(0);
    dlclose(handle);
    handle = nullptr;
}

bool EditorLibrary::Init()
{
    return Ed_Init(qApp, RecordHelp);
}

QMainWindow* EditorWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "frmEdit")
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

QPlainTextEdit* EditorText()
{
    QMainWindow* window = EditorWindow();
    return window ? window->findChild<QPlainTextEdit*>("RichEdit") : nullptr;
}

QAction* EditorAction(const char* name)
{
    QMainWindow* window = EditorWindow();
    return window ? window->findChild<QAction*>(name) : nullptr;
}

QString EditorCaption()
{
    QMainWindow* window = EditorWindow();
    return window ? window->windowTitle() : QString();
}

QString EditorStatus(int panel)
{
    QMainWindow* window = EditorWindow();
    if (!window)
        return QString();
    QList<QLabel*> labels = window->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    return panel < labels.size() ? labels.at(panel)->text() : QString();
}

ModalAnswerer::ModalAnswerer()
{
    QObject::connect(&timer, &QTimer::timeout, [this] { Poll(); });
    timer.start(5);
}

ModalAnswerer::~ModalAnswerer()
{
    timer.stop();
}

void ModalAnswerer::Answer(std::initializer_list<QMessageBox::StandardButton> values)
{
    // Appended, so answers left over from earlier are used first.
    answers.insert(answers.end(), values.begin(), values.end());
}

void ModalAnswerer::OnDialog(std::function<void(QDialog*)> handler)
{
    handlers.push_back(std::move(handler));
}

std::vector<QString> ModalAnswerer::Texts() const
{
    std::vector<QString> texts;
    for (const ShownBox& box : boxes)
        texts.push_back(box.text);
    return texts;
}

void ModalAnswerer::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        } else if (box->defaultButton()) {
            answer = box->standardButton(box->defaultButton());
        } else {
            // Without a queued answer or a default button, the first button listed is taken.
            answer = box->standardButton(box->buttons().value(0));
        }
        // Recorded before the click, which ends the box's loop and may let its owner destroy it.
        boxes.push_back({box->windowTitle(), box->text(), answer});
        // An answer the box does not offer finds no button, so the box is rejected, though the
        // record still shows that answer.
        if (QAbstractButton* button = box->button(answer))
            button->click();
        else
            box->reject();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        // Keeps later ticks from rejecting a dialog, or giving it the next handler, while its own
        // handler is at work.
        if (dialog == handling)
            return;
        if (!handlers.empty()) {
            // The handler runs from a timer of its own, so that this one goes on answering the
            // boxes that the handler's clicks bring up.
            auto handler = std::move(handlers.front());
            handlers.pop_front();
            handling = dialog;
            // The QPointer turns null if the dialog is deleted before the handler starts.
            QTimer::singleShot(0, [this, dialog = QPointer<QDialog>(dialog), handler = std::move(handler)] {
                if (dialog)
                    handler(dialog);
                handling = nullptr;
            });
        } else {
            ++unexpectedDialogs;
            dialog->reject();
        }
    }
}

void Pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        // The loop tests its time last, so Pump(0) still makes one pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (clock.elapsed() < ms);
}

void ActivateEditor()
{
    QEvent activate(QEvent::WindowActivate);
    // sendEvent delivers directly, so any box raised by the handler has been answered on return.
    QCoreApplication::sendEvent(EditorWindow(), &activate);
}
