#pragma once
// A private X server (Xvfb) with a window manager (openbox) on a free display, for window tests
// that need frames, title bars and placement as a user's desktop has them. Started before the
// QApplication and stopped after it.

#include <string>
#include <sys/types.h>

class XSession {
public:
    // Starts Xvfb with one 1280 by 900 screen and openbox on it, and waits until the window
    // manager has taken the screen. Running() tells whether that worked; Problem() says why not.
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool Running() const { return problem.empty(); }
    const std::string& Problem() const { return problem; }
    // ":N"
    const std::string& Display() const { return display; }

private:
    bool StartServer();
    bool StartWindowManager();

    pid_t server = -1;
    pid_t windowManager = -1;
    std::string display;
    std::string problem;
};

// The session of this test program, running or not; null while none was started (as when the
// tests are only listed).
const XSession* CurrentXSession();
