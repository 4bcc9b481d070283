// The program's About box: labels from a module's version block (cut to the room the box
// has, or left at their design texts without a block), and links that go through the shell
// library to the desktop.
#include "help/AboutBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "MessageRecorder.h"
#include "UrlCatcher.h"
#include "ui/LinkLabel.h"

namespace {

ModuleHandle Load(const char* file)
{
    // RTLD_NOW makes an unresolved symbol fail here, where dlerror still has the reason, and
    // RTLD_LOCAL keeps the module's symbols out of the lookups of libraries loaded later. The
    // caller owns the handle and gives it back with dlclose.
    void* module = dlopen((std::string(SIFTON_BUILD_DIR) + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << dlerror();
    return module;
}

// Sends the press and the release straight to the widget's centre with sendEvent, so the handlers
// have finished by the time this returns and no event loop is needed. The release names the left
// button as its cause but reports none still held.
void Click(QWidget* widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

TEST(AboutBox, LabelsFromTheVersionBlock)
{
    MessageRecorder messages;
    struct Case {
        const char* module;
        QString version;
        QString company;
        QString telephone;
    };
    // 40 characters repeated 8 times give 320, more than the 251 that fit after the 8 of "Version
    // " (8 + 251 = 259).
    const QString longVersion = QString("1.2.3.4-a-rather-long-build-description-").repeated(8);
    const Case cases[] = {
        {"shlwapi.dll", "Version " SIFTON_VERSION, "Marrowby Pty Ltd", "+61 2 5550 1234"},
        // 259 characters in all: the version string is cut to fit.
        {"libVersionedModule.so", "Version " + longVersion.left(251), "Marrowby Pty Ltd", "+61 2 5550 1234"},
        // No block: the labels keep the texts they were made with.
        {"libUnversionedModule.so", "Version", "Company Name", ""},
    };
    for (const Case& c : cases) {
        ModuleHandle module = Load(c.module);
        // A fresh box for each module, so texts set from one version block cannot carry over to
        // the next row.
        TAboutBox box(nullptr, module);
        EXPECT_EQ(box.windowTitle(), "About Sifton");
        EXPECT_EQ(box.lblProductName->text(), "Sifton");
        EXPECT_EQ(box.lblVersion->text(), c.version) << c.module;
        EXPECT_EQ(box.lblCompanyName->text(), c.company) << c.module;
        EXPECT_EQ(box.lblTelNo->text(), c.telephone) << c.module;
        EXPECT_EQ(box.lblEmail->text(), "Email: see link on website");
        EXPECT_EQ(box.lblWebAddress->text(), "https://www.marrowby.example/");
        EXPECT_TRUE(box.btnOK->isDefault());
        dlclose(module);
    }
    EXPECT_EQ(messages.Count(), 0u);
}

TEST(AboutBox, LinksOpenTheWebSiteAndOkCloses)
{
    MessageRecorder messages;
    UrlCatcher catcher({"https"});
    TAboutBox box(nullptr);
    box.show();
    QApplication::processEvents();
    Click(box.lblCompanyName);
    Click(box.lblEmail);
    box.lblWebAddress->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box.lblWebAddress, &enter);
    // Three equal addresses: one from the company name, one from the email label, which also leads
    // to the web site, and one from Return on the web address.
    EXPECT_EQ(catcher.opened, QList<QUrl>(3, QUrl("https://www.marrowby.example/")));
    EXPECT_EQ(box.lblWebAddress->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(box.lblCompanyName->font().underline());
    EXPECT_FALSE(box.lblEmail->font().underline());

    int result = -1;
    // exec() blocks until the dialog ends, so the click has to be queued first; the zero timer
    // fires once exec() runs its event loop.
    QTimer::singleShot(0, [&] { box.btnOK->click(); });
    result = box.exec();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(messages.Count(), 0u);
}

}  // namespace

