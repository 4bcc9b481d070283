#pragma once
// Every message box of the engine goes through one presenter function. The window program
// installs one that shows a real box; tests install one that records the text and answers
// as the test says. The default writes the message to standard error.

#include <functional>
#include <string>

// Box styles and answers, with the values the rest of the code was written against.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10,
    MB_ICONERROR = MB_ICONHAND,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = MB_ICONEXCLAMATION,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = MB_ICONASTERISK,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x0,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
    MB_HELP = 0x4000,  // a Help button that leaves the box open
    MB_TOPMOST = 0x40000,
};

enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct MessageRequest {
    std::string text;
    std::string caption;
    unsigned style = MB_OK;  // buttons, icon, default button and MB_TOPMOST
    void* owner = nullptr;   // owner window, or null for none
    std::function<void()> help = nullptr;  // what the Help button of an MB_HELP box does
};

using MessagePresenter = std::function<int(const MessageRequest&)>;

// Installs `presenter` (an empty one restores the default) and returns the previous one.
MessagePresenter SetMessagePresenter(MessagePresenter presenter);

// Installs a presenter for the calling thread only, which takes precedence over the process's
// own (an empty one removes it), and returns the previous one. A thread that must not show a box
// itself hands its messages to the thread that can.
MessagePresenter SetThreadMessagePresenter(MessagePresenter presenter);

// Shows a message through the installed presenter and returns the answer (IDOK, IDYES, ...).
int PresentMessage(const char* text, const char* caption, unsigned style, void* owner = nullptr);

// The same for a request that carries more than the four parts above.
int PresentRequest(const MessageRequest& request);

// The answer a box gives when nobody can click: its default button.
int DefaultAnswer(unsigned style);
