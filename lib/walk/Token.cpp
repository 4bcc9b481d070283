#include "walk/Token.h"

#include <cstring>
#include <string>

#include "common/ErrorReport.h"

namespace {

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool AtLineEnd(const char* p)
{
    return *p == '\0' || *p == '\n';
}

// The start of the line as shown in a message: enough to recognise it, and short enough for the
// message to fit its box.
std::string LineForMessage(const char* line)
{
    constexpr std::size_t kShown = 300;
    return std::string(line, strnlen(line, kShown));
}

}  // namespace

TToken::TToken(char delimiter, char quoteChar, bool stripQuotes, int maxTokens, char* source, bool trimBlanks)
    : stripQuotes(stripQuotes),
      trimBlanks(trimBlanks),
      maxIndex(maxTokens > 0 ? maxTokens - 1 : -1),
      delimiter(delimiter),
      quoteChar(IsWhite(quoteChar) ? '\0' : quoteChar)
{
    SetSource(source, false);
}

TToken::~TToken()
{
    ReleaseSource();
}

void TToken::ReleaseSource()
{
    if (ownsSource)
        delete[] source;
    source = nullptr;
    ownsSource = false;
}

void TToken::SetSource(char* text, bool copy)
{
    if (text && text != source) {
        if (copy) {
            std::size_t length = std::strlen(text);
            char* own = new char[length + 1];
            std::memcpy(own, text, length + 1);
            ReleaseSource();
            source = own;
            ownsSource = true;
        } else {
            ReleaseSource();
            source = text;
        }
    }
    taken = 0;
    pos = source;
}

bool TToken::CheckIndex(int index, char* text)
{
    if (text && text != source)
        SetSource(text, false);
    if (!source)
        return false;
    if (index < -1)
        return true;
    if (index == -1 && maxIndex >= 0 && taken > maxIndex) {
        clException("Maximum no of tokens expected for the line has been exceeded (max is %d). Line starts with:\n%s",
                    maxIndex + 1, LineForMessage(source).c_str())
            .Show();
        return false;
    }
    if (index >= 0 && maxIndex >= 0 && index > maxIndex) {
        clException("Token index (%d) supplied to the getToken() method was too big. Maximum is %d (zero-based)",
                    index, maxIndex)
            .Show();
        return false;
    }
    return true;
}

void TToken::ShowIndexBeyondLine(int index) const
{
    clException("The token extraction object was passed a zero-based index of %d by the application. This is "
                "more than the number of tokens in the main source string:-\n\n%s\n",
                index, LineForMessage(source).c_str())
        .Show();
}

// Moves to the next delimiter outside quotes, or to the end of the line.
char* TToken::SkipToken(char* p) const
{
    bool inQuotes = false;
    for (; !AtLineEnd(p); ++p) {
        if (quoteChar && *p == quoteChar)
            inQuotes = !inQuotes;
        else if (!inQuotes && *p == delimiter)
            break;
    }
    return p;
}

char* TToken::LocateToken(int index, char*& end)
{
    char* p;
    if (index == -1) {
        if (AtLineEnd(pos))
            return nullptr;
        p = pos;
    } else {
        // `first` is the index of the token that starts at `p`. At the end of the line `pos` does
        // not tell whether an empty last token is still to come (after a final delimiter) or was
        // taken already: counting starts from the beginning then.
        bool fromStart = index < taken || AtLineEnd(pos);
        int first = fromStart ? 0 : taken;
        p = fromStart ? source : pos;
        for (int i = first; i < index; ++i) {
            p = SkipToken(p);
            if (AtLineEnd(p)) {
                // The line has fewer tokens. `pos` goes to its end, and `taken` with it, so that
                // later requests count from where `pos` is.
                ShowIndexBeyondLine(index);
                pos = p;
                taken = i + 1;
                return nullptr;
            }
            ++p;  // past the delimiter
        }
        if (AtLineEnd(p)) {
            pos = p;
            if (p > source && p[-1] == delimiter) {  // the line ends with an empty token
                end = p;
                taken = index + 1;
                return p;
            }
            ShowIndexBeyondLine(index);
            taken = index;
            return nullptr;
        }
    }

    if (trimBlanks)
        while (IsWhite(*p) && *p != '\n' && *p != delimiter)
            ++p;
    char* start = p;
    bool inQuotes = false;
    if (quoteChar && *p == quoteChar) {
        ++p;
        inQuotes = true;
        if (stripQuotes)
            start = p;
    }
    for (; !AtLineEnd(p); ++p) {
        if (quoteChar && *p == quoteChar)
            inQuotes = !inQuotes;
        else if (!inQuotes && *p == delimiter)
            break;
    }
    end = p;
    pos = *p == delimiter ? p + 1 : p;
    taken = index == -1 ? taken + 1 : index + 1;

    if (trimBlanks)
        while (end > start && IsWhite(end[-1]))
            --end;
    if (stripQuotes && quoteChar && end > start && end[-1] == quoteChar)
        --end;
    return start;
}

char* TToken::FindToken(int index, char* text, char*& end)
{
    return CheckIndex(index, text) ? LocateToken(index, end) : nullptr;
}

char* TToken::getToken(int index, char* text, int maxTokens)
{
    if (maxTokens != 0)
        maxIndex = maxTokens > 0 ? maxTokens - 1 : -1;
    char* end = nullptr;
    char* start = FindToken(index, text, end);
    if (!start)
        return nullptr;
    *end = '\0';
    return start;
}

char* TToken::CopyToken(char* buffer, std::size_t size, int index, char* text)
{
    if (!buffer || size == 0)
        return nullptr;
    buffer[0] = '\0';
    char* end = nullptr;
    char* start = FindToken(index, text, end);
    if (!start)
        return nullptr;
    std::size_t length = static_cast<std::size_t>(end - start);
    bool fits = length < size;
    if (!fits)
        length = size - 1;
    std::memcpy(buffer, start, length);
    buffer[length] = '\0';
    return fits ? buffer : nullptr;
}
