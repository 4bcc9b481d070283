// The shell library: it exports its contract and nothing else, and opens addresses and files
// through the desktop's services.
#include "ShellApi.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"

namespace {

// Stands in for the desktop. QDesktopServices calls the handler by the name "Open", so the method
// has to stay a slot that takes one QUrl.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened << url; }
};

TEST(ShellLibrary, ExportsOnlyItsContract)
{
    std::FILE* nm = popen("nm -D --defined-only --format=just-symbols " SIFTON_BUILD_DIR "/shlwapi.dll", "r");
    ASSERT_NE(nm, nullptr);
    std::string symbols;
    char line[512];
    while (std::fgets(line, sizeof line, nm))
        symbols += line;
    ASSERT_EQ(pclose(nm), 0);
    // nm sorts by name, so the expected text is alphabetical with one symbol to a line. One more
    // export, even of a helper, makes the texts differ.
    EXPECT_EQ(symbols, "ShellExecuteA\nSiftonVersionBlock\n");
}

TEST(ShellLibrary, OpensAddressesAndFiles)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    TempDir dir;
    const std::string file = dir.Write("notes.txt", "text");

    EXPECT_GT(ShellExecuteA(nullptr, "open", "https://www.marrowby.example/", nullptr, nullptr, 1), 32);
    // A null operation counts as "open", and the relative name is looked up in the directory
    // argument. The next call gives the full path instead, and both must yield the same file URL.
    EXPECT_GT(ShellExecuteA(nullptr, nullptr, "notes.txt", nullptr, dir.Path().c_str(), 1), 32);
    EXPECT_GT(ShellExecuteA(nullptr, "open", file.c_str(), nullptr, nullptr, 1), 32);
    EXPECT_EQ(ShellExecuteA(nullptr, "open", "missing.txt", nullptr, dir.Path().c_str(), 1), SE_ERR_FNF);
    EXPECT_EQ(errno, ENOENT);
    // Refused for its operation before the file is looked at. Like the missing file, it never
    // reaches the catcher, so five calls leave three addresses.
    EXPECT_EQ(ShellExecuteA(nullptr, "print", file.c_str(), nullptr, nullptr, 1), SE_ERR_NOASSOC);
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");

    const QUrl opened = QUrl::fromLocalFile(QString::fromStdString(file));
    EXPECT_EQ(catcher.opened, (QList<QUrl>{QUrl("https://www.marrowby.example/"), opened, opened}));
}

}  // namespace

#include "ShellLibraryTest.moc"
