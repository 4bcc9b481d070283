#include "main/DesktopArguments.h"

#include <QUrl>

std::vector<std::string> WithDesktopStartPaths(const std::vector<std::string>& arguments)
{
    std::vector<std::string> result;
    std::string paths;
    std::size_t switchAt = 0;
    for (const std::string& argument : arguments) {
        if (argument.rfind("file://", 0) == 0) {
            const QUrl address(QString::fromLocal8Bit(argument.c_str()), QUrl::StrictMode);
            const QString host = address.host();
            // An address that names another host is no local path and stays an ordinary argument.
            if (address.isValid() && address.isLocalFile() && (host.isEmpty() || host == QLatin1String("localhost"))) {
                if (paths.empty()) {
                    switchAt = result.size();
                    result.push_back("-P");
                } else {
                    paths += ';';
                }
                paths += address.toLocalFile().toLocal8Bit().toStdString();
                continue;
            }
        }
        result.push_back(argument);
    }
    if (!paths.empty())
        result.insert(result.begin() + static_cast<std::ptrdiff_t>(switchAt) + 1, paths);
    return result;
}
