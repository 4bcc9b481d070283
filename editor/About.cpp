#include "About.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "EditorForm.h"
#include "ErrorReport.h"

namespace {

constexpr const char* kWebAddress = "www.marrowby.com";

}  // namespace

QString EditorFileVersion()
{
    return QStringLiteral(SFEDITOR_VERSION);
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
    lblWebAddress = new QLabel(QString("<a href=\"http://%1\">%1</a>").arg(kWebAddress), this);
    lblWebAddress->setObjectName("lblWebAddress");
    lblWebAddress->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    lblWebAddress->setCursor(Qt::PointingHandCursor);
    connect(lblWebAddress, &QLabel::linkActivated, this, [](const QString& link) {
        if (!QDesktopServices::openUrl(QUrl(link)))
            ReportSysError("Unable to start web browser");
    });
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
