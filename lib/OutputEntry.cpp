/*
 * Copies an output-list entry as plain text, without its leading kind byte and its embedded bytes
 * 1 to 4, and with the line number and a tab in front of matches and replacements on request.
 */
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
    // Runs of text between the bytes 1 to 4 are copied whole.
    const char* p = entry + 1;
    for (;;) {
        const char* q = p;
        // The closing zero also ends a run, so the last piece is copied before the loop exits.
        while (static_cast<unsigned char>(*q) > 4)
            ++q;
        out.append(p, q);
        if (!*q)
            break;
        p = q + 1;
    }
}
