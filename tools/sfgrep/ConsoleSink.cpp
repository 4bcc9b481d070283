#include "ConsoleSink.h"

#include <cerrno>
#include <cstring>

namespace {

// The output list's colours, as a terminal has them.
const char kMatchColour[] = "\033[1;31m";
const char kLocationColour[] = "\033[34m";
const char kErrorColour[] = "\033[31m";
const char kLineNoColour[] = "\033[34m";
const char kReset[] = "\033[0m";

}  // namespace

ConsoleSink::ConsoleSink(std::FILE* output, bool useColour, bool lineNos)
    : out(output), colour(useColour), showLineNos(lineNos)
{
}

ConsoleSink::~ConsoleSink()
{
    std::fflush(out);
}

void ConsoleSink::AddEntry(const char* text, std::unique_ptr<TSFListData> data)
{
    ++entries;
    if (writeError)
        return;
    if (colour) {
        WriteColoured(text, data.get());
        return;
    }
    PlainEntryText(text, data.get(), showLineNos, line);
    line += '\n';
    Write();
}

void ConsoleSink::WriteColoured(const char* text, const TSFListData* data)
{
    line.clear();
    char kind = text[0];
    if (kind == ekMatch || kind == ekReplacement) {
        if (showLineNos && data) {
            line += kLineNoColour;
            line += std::to_string(data->lineNo);
            line += kReset;
            line += '\t';
        }
        for (const char* p = text + 1; *p; ++p) {
            if (*p == kMatchStart)
                line += kMatchColour;
            else if (*p == kMatchEnd)
                line += kReset;
            else if (static_cast<unsigned char>(*p) > 4)
                line += *p;
        }
        line += kReset;
    } else {
        const char* tint = kind == ekError ? kErrorColour : kLocationColour;
        if (text[1])
            line += tint;
        for (const char* p = text + 1; *p; ++p)
            if (static_cast<unsigned char>(*p) > 4)
                line += *p;
        if (text[1])
            line += kReset;
    }
    line += '\n';
    Write();
}

void ConsoleSink::Write()
{
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), out) == line.size())
        return;
    writeError = errno ? errno : EIO;
    if (run)
        run->RequestStop();
}

bool ConsoleSink::Finish()
{
    if (std::fflush(out) != 0 && !writeError)
        writeError = errno ? errno : EIO;
    if (!writeError)
        return true;
    std::fprintf(stderr, "sfgrep: write error: %s\n", std::strerror(writeError));
    return false;
}
