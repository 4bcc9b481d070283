#include "ShellApi.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <cerrno>
#include <strings.h>

namespace {

// "scheme:" of two letters or more, so that a drive-like "c:" is not taken for one.
bool HasScheme(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(text).hasMatch();
}

// A failure without a file to blame: nothing opens this kind of address here.
std::intptr_t NoAssociation()
{
    errno = EOPNOTSUPP;
    return SE_ERR_NOASSOC;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::intptr_t
ShellExecuteA(void* /*window*/, const char* operation, const char* file, const char* /*parameters*/,
              const char* directory, int /*showCmd*/)
{
    if (!file || !*file || (operation && *operation && strcasecmp(operation, "open") != 0))
        return NoAssociation();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return NoAssociation();
    const QString text = QString::fromLocal8Bit(file);
    QUrl url;
    if (HasScheme(text)) {
        url = QUrl(text, QUrl::StrictMode);
        if (!url.isValid()) {
            errno = EINVAL;
            return SE_ERR_FNF;
        }
    } else {
        const QString base = directory && *directory ? QString::fromLocal8Bit(directory) : QDir::currentPath();
        const QFileInfo info(QDir(base), text);
        if (!info.exists()) {
            errno = ENOENT;
            return SE_ERR_FNF;
        }
        if (!info.isReadable()) {
            errno = EACCES;
            return SE_ERR_ACCESSDENIED;
        }
        url = QUrl::fromLocalFile(info.absoluteFilePath());
    }
    return QDesktopServices::openUrl(url) ? SE_SUCCESS : NoAssociation();
}
