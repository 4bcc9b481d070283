#include "HelpAddress.h"

#include <strings.h>

namespace {

bool TakePrefix(std::string& text, const char* prefix)
{
    std::size_t n = std::char_traits<char>::length(prefix);
    if (text.size() < n || strncasecmp(text.c_str(), prefix, n) != 0)
        return false;
    text.erase(0, n);
    return true;
}

}  // namespace

bool ParseHelpAddress(const std::string& address, HelpAddress& parsed)
{
    std::string text = address;
    if (!TakePrefix(text, "mk:@MSITStore:"))
        TakePrefix(text, "ms-its:");
    parsed = {};
    std::size_t separator = text.find("::");
    parsed.file = text.substr(0, separator);
    if (parsed.file.empty())
        return false;
    if (separator == std::string::npos)
        return true;
    std::string topic = text.substr(separator + 2);
    std::size_t hash = topic.find('#');
    if (hash != std::string::npos) {
        parsed.anchor = topic.substr(hash + 1);
        topic.erase(hash);
    }
    for (char& c : topic)
        if (c == '\\')
            c = '/';
    std::size_t start = topic.find_first_not_of('/');
    if (start != std::string::npos)
        parsed.topic = "/" + topic.substr(start);
    return true;
}
