#include "HelpBrowser.h"

#include <QDesktopServices>
#include <QStringConverter>
#include <QTextDocument>

#include "HelpFile.h"
#include "HelpPages.h"

namespace {

QString DecodeTopic(const std::string& data)
{
    QByteArray bytes = QByteArray::fromStdString(data);
    // A topic that names its character set is read in it; otherwise UTF-8 when it is valid
    // UTF-8 and the Windows code page of the help format's home when it is not.
    std::optional<QStringConverter::Encoding> named = QStringConverter::encodingForHtml(bytes);
    QStringDecoder decoder(named.value_or(QStringConverter::Utf8));
    QString text = decoder.decode(bytes);
    if (!named && decoder.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

}  // namespace

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::FollowLink);
}

QUrl HelpBrowser::TopicUrl(const QString& objectPath, const QString& anchor)
{
    QUrl url;
    url.setScheme(scheme);
    url.setPath(objectPath);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    if (name.scheme() != scheme || !helpFile)
        return {};
    QString objectPath = name.path();
    std::string data;
    HelpFile::Read read = helpFile->Object(objectPath.toStdString(), data);
    if (type == QTextDocument::HtmlResource) {
        QString file = QString::fromStdString(helpFile->Path());
        switch (read) {
        case HelpFile::Read::Ok: return DecodeTopic(data);
        case HelpFile::Read::Missing: return MissingTopicPage(file, objectPath);
        case HelpFile::Read::Damaged: return DamagedTopicPage(file, objectPath);
        }
    }
    if (read != HelpFile::Read::Ok)
        return {};
    if (type == QTextDocument::StyleSheetResource)
        return DecodeTopic(data);
    return QByteArray::fromStdString(data);
}

void HelpBrowser::FollowLink(const QUrl& link)
{
    QString text = link.toString();
    if (text.startsWith(QLatin1String("ms-its:"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("mk:@MSITStore:"), Qt::CaseInsensitive)) {
        emit helpAddressClicked(text);
        return;
    }
    QUrl target = source().resolved(link);
    if (target.scheme() == scheme)
        setSource(target);
    // A help file is outside input: only web and mail addresses go to the desktop, never a
    // local file or program.
    else if (target.scheme() == "http" || target.scheme() == "https" || target.scheme() == "mailto")
        QDesktopServices::openUrl(target);
}
