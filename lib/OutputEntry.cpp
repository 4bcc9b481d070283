#include "OutputEntry.h"

#include <charconv>

void PlainEntryText(const char* entry, const TSFListData* data, bool showLineNos, std::string& out)
{
    out.clear();
    if (!entry || !*entry)
        return;
    char kind = entry[0];
    if (showLineNos && (kind == ekMatch || kind == ekReplacement) && data) {
        char digits[16];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, data->lineNo);
        out.append(digits, end);
        out += '\t';
    }
    for (const char* p = entry + 1; *p; ++p)
        if (static_cast<unsigned char>(*p) > 4)
            out += *p;
}
