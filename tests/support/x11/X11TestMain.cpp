// The main function of the window tests that need a real window system: a private Xvfb with
// openbox for the whole program, then one QApplication on it. Listing the tests starts nothing.
// When the server cannot start, the program still runs and every test skips, saying why.
#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "XSession.h"

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    std::unique_ptr<XSession> session;
    if (!listing)
        session = std::make_unique<XSession>();
    setenv("QT_QPA_PLATFORM", session && session->Running() ? "xcb" : "offscreen", 1);
    int result = 0;
    {
        QApplication application(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
