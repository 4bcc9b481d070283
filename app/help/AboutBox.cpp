/*
 * Builds the About dialog and fills it from a module's version block. The constructor creates the
 * labels with placeholder texts, connects the links and the OK button, arranges the layouts and
 * calls ShowVersionBlock last, which replaces the placeholders if the version can be read. The
 * company, e-mail and web labels all lead to OpenWebSite.
 */
#include "help/AboutBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "common/VersionString.h"
#include "ui/LinkLabel.h"
#include "ui/ShellOpen.h"
#include "ui/CaptionFit.h"

namespace {

constexpr const char* kProduct = "Sifton";
constexpr const char* kCompany = "Marrowby Pty Ltd";
// Room for the version line: "Version " and the version string, 259 characters in all.
constexpr int kVersionRoom = 259;

}  // namespace

TAboutBox::TAboutBox(QWidget* owner, ModuleHandle module) : QDialog(owner)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About %1").arg(QLatin1String(kProduct)));
    // The box may live on the caller's stack, where a delete on closing would free memory that new
    // never gave out.
    setAttribute(Qt::WA_DeleteOnClose, false);

    lblProductName = new QLabel(QString::fromLatin1(kProduct), this);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    QFont big = lblProductName->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblProductName->setFont(big);
    // This caption and the company placeholder stay visible when no version can be read.
    lblVersion = new QLabel(QStringLiteral("Version"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblCompanyName = new TLinkLabel(QStringLiteral("Company Name"), true, this);
    lblCompanyName->setObjectName(QStringLiteral("lblCompanyName"));
    auto* lblTel = new QLabel(QStringLiteral("Tel:"), this);
    lblTelNo = new QLabel(QString(), this);
    lblTelNo->setObjectName(QStringLiteral("lblTelNo"));
    lblEmail = new TLinkLabel(QStringLiteral("Email: see link on website"), false, this);
    lblEmail->setObjectName(QStringLiteral("lblEmail"));
    lblWebAddress = new TLinkLabel(QString::fromLatin1(kMakerWebAddress), true, this);
    lblWebAddress->setObjectName(QStringLiteral("lblWebAddress"));
    for (QLabel* label : {lblVersion, lblTelNo})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);

    // The e-mail label opens the web site too, since its text sends the user there.
    for (TLinkLabel* link : {lblCompanyName, lblEmail, lblWebAddress})
        connect(link, &TLinkLabel::clicked, this, &TAboutBox::OpenWebSite);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QGridLayout;
    text->setHorizontalSpacing(8);
    text->addWidget(lblProductName, 0, 0, 1, 2);
    text->addWidget(lblVersion, 1, 0, 1, 2);
    text->addWidget(lblCompanyName, 2, 0, 1, 2);
    // The telephone row alone uses both columns separately; the stretch on column 1 keeps the
    // number beside its caption.
    text->addWidget(lblTel, 3, 0);
    text->addWidget(lblTelNo, 3, 1);
    text->addWidget(lblEmail, 4, 0, 1, 2);
    text->addWidget(lblWebAddress, 5, 0, 1, 2);
    text->setColumnStretch(1, 1);

    auto* top = new QHBoxLayout;
    const QIcon icon = QApplication::windowIcon();
    // Without an application icon the picture and its gap are left out, and the text takes the
    // full width.
    if (!icon.isNull()) {
        auto* picture = new QLabel(this);
        picture->setPixmap(icon.pixmap(48, 48));
        picture->setAlignment(Qt::AlignTop);
        top->addWidget(picture);
        top->addSpacing(12);
    }
    top->addLayout(text, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // Ties the dialog to its size hint: the user cannot resize it, and it still grows when
    // ShowVersionBlock sets longer texts afterwards.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FitCaption(this);

    ShowVersionBlock(module);
    btnOK->setFocus();
}

void TAboutBox::ShowVersionBlock(ModuleHandle module)
{
    VersionCache cache;
    // The prefix takes 8 characters, which leaves 259 - 8 = 251 for the version. With a closing
    // null that is 8 + 251 + 1 = 260, just the size of this buffer.
    std::string version(kVersionRoom + 1, '\0');
    std::strcpy(version.data(), "Version ");
    const int prefix = static_cast<int>(std::strlen("Version "));
    if (!GetVersionString("FileVersion", version.data() + prefix, kVersionRoom - prefix, &cache, module))
        return;
    lblVersion->setText(QString::fromLocal8Bit(version.c_str()));
    lblCompanyName->setText(QString::fromLatin1(kCompany));
    std::string telephone(kVersionRoom + 1, '\0');
    // The telephone label is filled from the OriginalFilename entry. The result needs no check:
    // the buffer starts as all nulls, so a read that writes nothing leaves the label empty.
    GetVersionString("OriginalFilename", telephone.data(), kVersionRoom, &cache, module);
    lblTelNo->setText(QString::fromLocal8Bit(telephone.c_str()));
    cache.Release();
}

void TAboutBox::OpenWebSite()
{
    OpenWebAddress(this, kMakerWebAddress);
}
