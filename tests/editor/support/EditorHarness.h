#pragma once
// Test harness of the editor library: loads SFEditor.dll from the build folder with dlopen as
// the program does, finds the editor's window and controls, and answers the modal boxes and
// dialogs it shows, as a user would, recording what they said.

#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditorContract.h"
#include "TempDir.h"

class QAction;
class QDialog;
class QPlainTextEdit;

// The library loaded from the build folder; unloaded (after Ed_UnInit(true)) at destruction.
class EditorLibrary {
public:
    EditorLibrary();
    ~EditorLibrary();
    EditorLibrary(const EditorLibrary&) = delete;
    EditorLibrary& operator=(const EditorLibrary&) = delete;

    // Ed_UnInit(true) when the window exists, then dlclose.
    void Unload();
    bool Loaded() const { return handle != nullptr; }
    // Ed_Init with the host's application object and the recording help callback.
    bool Init();

    void* handle = nullptr;
    TEd_Init Ed_Init = nullptr;
    TEd_FindString Ed_FindString = nullptr;
    TEd_UnInit Ed_UnInit = nullptr;
    TEd_GetDfltEditor Ed_GetDfltEditor = nullptr;
    TEd_CanClose Ed_CanClose = nullptr;

    QMainWindow host;  // the host's main window, owner of the editor window
    static std::vector<std::string> helpRequests;  // "title|topic" of each help request
};

// The editor window and its parts, found by their names; null when there is no window.
QMainWindow* EditorWindow();
QPlainTextEdit* EditorText();
QAction* EditorAction(const char* name);
template <typename T>
T* EditorChild(const char* name)
{
    QMainWindow* window = EditorWindow();
    return window ? window->findChild<T*>(name) : nullptr;
}
QString EditorCaption();
QString EditorStatus(int panel);

// A box the editor showed: its caption, text and the answer it was given.
struct ShownBox {
    QString caption;
    QString text;
    QMessageBox::StandardButton answer;
};

// Answers the editor's modal boxes and dialogs while it lives. Boxes take the queued answers
// in order, then their default button; dialogs are handed to the queued handlers in order,
// and rejected when none is left.
class ModalAnswerer {
public:
    ModalAnswerer();
    ~ModalAnswerer();

    void Answer(std::initializer_list<QMessageBox::StandardButton> answers);
    void OnDialog(std::function<void(QDialog*)> handler);
    std::vector<QString> Texts() const;
    std::vector<ShownBox> boxes;
    int unexpectedDialogs = 0;

private:
    void Poll();
    QTimer timer;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<std::function<void(QDialog*)>> handlers;
    QDialog* handling = nullptr;  // the dialog a handler is at work on
};

// Lets pending events through for `ms` milliseconds.
void Pump(int ms = 20);
// Sends the window-activation event the editor checks the file date on.
void ActivateEditor();

// Little-endian UTF-16 with its byte order mark, of Latin-1 text.
std::string Utf16le(const std::string& latin);

// A test of the editor library with settings of its own in a temporary folder: by default the
// library is loaded and initialised before each test and unloaded after it.
class EditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        UseOwnSettings();
        ASSERT_TRUE(LoadLibrary(true));
    }
    void TearDown() override { library.reset(); }

    void UseOwnSettings() const { setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1); }
    // Unloads the library when it is loaded and loads it anew, with Ed_Init when `init`.
    bool LoadLibrary(bool init)
    {
        library.reset();
        library = std::make_unique<EditorLibrary>();
        return !init || library->Init();
    }
    // The host's request to open `path` at `line` with `text` as the match.
    void Open(const std::string& path, std::uint16_t format = 0, int line = 1, const char* text = "")
    {
        library->Ed_FindString(path.c_str(), text, line, 0, format, 0, static_cast<std::int32_t>(strlen(text)));
        Pump(0);
    }

    TempDir dir;
    ModalAnswerer answerer;
    std::unique_ptr<EditorLibrary> library;
};
