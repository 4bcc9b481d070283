#include "main/ToolIcons.h"

#include <QString>

// The pictures live in the library's resources, which a static library must register itself.
static void RegisterIconResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(sifton);
        return true;
    }();
    (void)registered;
}

QIcon ToolIcon(const char* name)
{
    RegisterIconResources();
    QString own = QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(name));
    return QIcon::fromTheme(QString::fromLatin1(name), QIcon(own));
}

QIcon ProgramIcon()
{
    RegisterIconResources();
    return QIcon(QStringLiteral(":/icons/sifton.svg"));
}
