// The shell library: it exports its contract and nothing else, and opens addresses and files
// through the desktop's services.
#include "ShellApi.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <cerrno>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ExportedSymbols.h"
#include "TempDir.h"
#include "UrlCatcher.h"

namespace {

TEST(ShellLibrary, ExportsOnlyItsContract)
{
    // Comparing the whole set catches a missing function as well as a helper that became visible
    // by accident.
    EXPECT_EQ(ExportedSymbols(SIFTON_BUILD_DIR "/shlwapi.dll"),
              (std::set<std::string>{"ShellExecuteA", "SiftonVersionBlock"}));
}

TEST(ShellLibrary, OpensAddressesAndFiles)
{
    // The catcher takes over both schemes, so the addresses are recorded and no browser or viewer
    // starts.
    UrlCatcher catcher({"https", "file"});
    TempDir dir;
    const std::string file = dir.Write("notes.txt", "text");

    // By the ShellExecute convention a result above 32 means success, and lower values are error
    // codes.
    EXPECT_GT(ShellExecuteA(nullptr, "open", "https://www.marrowby.example/", nullptr, nullptr, 1), 32);
    // A null verb acts as "open", and the bare name is resolved against the folder argument.
    EXPECT_GT(ShellExecuteA(nullptr, nullptr, "notes.txt", nullptr, dir.Path().c_str(), 1), 32);
    EXPECT_GT(ShellExecuteA(nullptr, "open", file.c_str(), nullptr, nullptr, 1), 32);
    EXPECT_EQ(ShellExecuteA(nullptr, "open", "missing.txt", nullptr, dir.Path().c_str(), 1), SE_ERR_FNF);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(ShellExecuteA(nullptr, "print", file.c_str(), nullptr, nullptr, 1), SE_ERR_NOASSOC);

    const QUrl opened = QUrl::fromLocalFile(QString::fromStdString(file));
    // The missing file and the "print" verb must leave no entry. The file appears twice because
    // the relative and the full path lead to the same address.
    EXPECT_EQ(catcher.opened, (QList<QUrl>{QUrl("https://www.marrowby.example/"), opened, opened}));
}

}  // namespace

