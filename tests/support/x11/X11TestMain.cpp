// The main function of the window tests that need a real window system: a private Xvfb with
// openbox for the whole program, then one QApplication on it. Listing the tests starts nothing.
// When the server cannot start, the program still runs and every test skips, saying why.
#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "XSession.h"

#if defined(__SANITIZE_ADDRESS__)
// Under the leak checker: what the X libraries and the window system's plugin keep for the life
// of a connection is theirs, not ours; leaks in our own code are still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libxcb\nleak:libX11\nleak:libXau\nleak:libXdmcp\nleak:libQt6XcbQpa\nleak:libxkbcommon\n"
           "leak:libGL\nleak:libGLX\nleak:libEGL\nleak:libdbus\nleak:libfontconfig\n";
}
#endif

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    std::unique_ptr<XSession> session;
    if (!listing)
        session = std::make_unique<XSession>();
    setenv("QT_QPA_PLATFORM", session && session->Running() ? "xcb" : "offscreen", 1);
    // Windows of widgets only: no OpenGL driver is loaded for them.
    setenv("QT_XCB_GL_INTEGRATION", "none", 0);
    int result = 0;
    {
        QApplication application(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
