/*
 * Walks the records of the system object and keeps the four values it knows, with the three paths
 * normalized by HelpObjectPath.
 */
#include "HelpSystemInfo.h"

#include "HelpAddress.h"

namespace {

enum SystemCode { ContentsFileCode = 0, IndexFileCode = 1, DefaultTopicCode = 2, TitleCode = 3 };

// Low byte first: 0x34 0x12 gives 0x1234. The caller makes sure that at + 1 lies inside the data.
unsigned ReadWord(std::string_view data, std::size_t at)
{
    return static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8;
}

}  // namespace

HelpSystemInfo ParseHelpSystemInfo(std::string_view data)
{
    HelpSystemInfo info;
    std::size_t at = 4;
    while (at + 4 <= data.size()) {
        unsigned code = ReadWord(data, at);
        std::size_t length = ReadWord(data, at + 2);
        at += 4;
        // `at` cannot be past the end here, so the subtraction does not wrap; a record that claims
        // more than is left ends the reading.
        if (length > data.size() - at)
            break;
        std::string_view value = data.substr(at, length);
        std::string text(value.substr(0, value.find('\0')));
        at += length;
        switch (code) {
        case ContentsFileCode: info.contentsFile = HelpObjectPath(text); break;
        case IndexFileCode: info.indexFile = HelpObjectPath(text); break;
        case DefaultTopicCode: info.defaultTopic = HelpObjectPath(text); break;
        case TitleCode: info.title = text; break;
        // Unknown codes are stepped over by their length; of a repeated code the last record wins.
        default: break;
        }
    }
    return info;
}
