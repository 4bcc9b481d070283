/*
 * Splits a help address into file, topic and anchor, and gives object paths one spelling with
 * forward slashes and a single leading one. ParseHelpAddress drops one prefix at most, cuts at the
 * first "::", and sends the topic through HelpObjectPath.
 */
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

std::string HelpObjectPath(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // Nothing but slashes counts as empty, so "FILE.chm::/" asks for the default topic.
    std::size_t start = path.find_first_not_of('/');
    return start == std::string::npos ? std::string() : "/" + path.substr(start);
}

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
    // The anchor comes off before the slashes are changed, so its own backslashes stay.
    std::size_t hash = topic.find('#');
    if (hash != std::string::npos) {
        parsed.anchor = topic.substr(hash + 1);
        topic.erase(hash);
    }
    parsed.topic = HelpObjectPath(topic);
    return true;
}
