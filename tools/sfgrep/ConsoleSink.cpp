#include "ConsoleSink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "output/MarkedText.h"
#include "text/TextEncoding.h"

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

void ConsoleSink::AddEntry(std::string_view text, const TSFListData* data)
{
    ++entries;
    if (writeError)
        return;
    // A line of an 8-bit file is shown in UTF-8, as the window shows it.
    if (!text.empty() && IsLineEntry(text[0]) &&
        std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        shownText.clear();
        AppendShownLine(text, shownText);
        text = shownText;
    }
    if (colour) {
        WriteColoured(text, data);
        return;
    }
    PlainEntryText(text, data, showLineNos, line);
    line += '\n';
    Write();
}

void ConsoleSink::WriteColoured(std::string_view text, const TSFListData* data)
{
    line.clear();
    char kind = text[0];
    if (IsLineEntry(kind)) {
        if (showLineNos && data) {
            line += kLineNoColour;
            line += std::to_string(data->lineNo);
            line += kReset;
            line += '\t';
        }
        TMarkedTextReader reader(text.substr(1));
        TMarkedPiece piece;
        bool tinted = false;
        while (reader.Next(piece)) {
            if (piece.highlighted != tinted) {
                line += piece.highlighted ? kMatchColour : kReset;
                tinted = piece.highlighted;
            }
            line.append(piece.text);
        }
        line += kReset;
    } else {
        std::string plain;
        PlainEntryText(text, nullptr, false, plain);
        const char* tint = kind == ekError ? kErrorColour : kLocationColour;
        if (!plain.empty())
            line += tint;
        line += plain;
        if (!plain.empty())
            line += kReset;
    }
    line += '\n';
    Write();
}

void ConsoleSink::Write()
{
    errno = 0;
    // Only the run's own thread writes the list (a search's worker threads hand their entries to
    // it), so the stream need not be locked for each line.
    if (fwrite_unlocked(line.data(), 1, line.size(), out) == line.size())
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
