#include "About.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "EditorForm.h"
#include "common/VersionString.h"
#include "ui/LinkLabel.h"
#include "ui/ShellOpen.h"
#include "ui/CaptionFit.h"

namespace {

constexpr const char* kWebAddress = "www.marrowby.example";
// Room for "Version " and the version text.
constexpr int kVersionRoom = 259;

}  // namespace

QString EditorFileVersion()
{
    std::string version(kVersionRoom + 1, '\0');
    VersionCache cache;
    if (!GetVersionString("FileVersion", version.data(), kVersionRoom - 8, &cache,
                          ModuleOfAddress(reinterpret_cast<const void*>(&EditorFileVersion))))
        return QString();
    cache.Release();
    return QString::fromLocal8Bit(version.c_str());
}

TAboutBox::TAboutBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("AboutBox");
    setWindowTitle("About this editor");
    lblProductName = new QLabel(QString("Sifton") + " Built-in Editor", this);
    lblProductName->setObjectName("lblProductName");
    QFont big = lblProductName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    lblProductName->setFont(big);
    lblVersion = new QLabel("Version", this);
    lblVersion->setObjectName("lblVersion");
    lblCompanyName = new QLabel("Company", this);
    lblCompanyName->setObjectName("lblCompanyName");
    auto* link = new TLinkLabel(QString::fromLatin1(kWebAddress), true, this);
    lblWebAddress = link;
    lblWebAddress->setObjectName("lblWebAddress");
    // The address opened is the label's own text with the web scheme in front.
    connect(link, &TLinkLabel::clicked, this,
            [this] { OpenWebAddress(this, ("http://" + lblWebAddress->text().toStdString()).c_str()); });
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{lblProductName, lblVersion, lblCompanyName, lblWebAddress})
        layout->addWidget(w);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The box opens with OK in the focus, so that Enter closes it; the link, focusable for the
    // keyboard, is one Tab away and opens only when it is chosen.
    ok->setFocus();
    FitCaption(this);

    const QString version = EditorFileVersion();
    if (version.isEmpty())
        return;
    lblVersion->setText("Version " + version);
    lblCompanyName->setText("Marrowby Pty Ltd");
}

void TfrmEdit::HelpAboutExecute()
{
    TAboutBox box(this);
    box.exec();
}
