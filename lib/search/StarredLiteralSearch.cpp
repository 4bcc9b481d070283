#include "search/StarredLiteralSearch.h"

#include <cstring>
#include <regex.h>

#include "search/RegexPattern.h"

namespace {

// Characters that stand for themselves wherever they are in a pattern of the library's default
// syntax ('(', '|', '{' only mean more after a backslash there).
bool IsPlain(char c)
{
    return c != 0 && !std::strchr("\\[.*+?^$", c);
}

// The length of the repeated character at the start of `text`: '.', a bracket list without
// nested brackets, or a plain character; 0 for anything else.
std::size_t RepeatedAtomLength(const char* text)
{
    if (text[0] == '.' || IsPlain(text[0]))
        return 1;
    if (text[0] != '[')
        return 0;
    // A ']' right after '[' or '[^' belongs to the list. A '[' inside may open a collating
    // element or a class, whose end is not the list's end: such lists are left to the library.
    std::size_t q = 1;
    if (text[q] == '^')
        ++q;
    if (text[q] == ']')
        ++q;
    while (text[q] && text[q] != ']' && text[q] != '[')
        ++q;
    return text[q] == ']' ? q + 1 : 0;
}

}  // namespace

bool StarredLiteralSearch::Prepare(const char* text, bool foldCase)
{
    active = false;
    std::size_t atom = RepeatedAtomLength(text);
    if (atom == 0 || text[atom] != '*' || text[atom + 1] == 0)
        return false;
    for (const char* p = text + atom + 1; *p; ++p)
        if (!IsPlain(*p))
            return false;

    // Which bytes the repeated character takes, as the library decides it.
    re_pattern_buffer single{};
    char message[kRegexMessageSize];
    std::string atomText(text, atom);
    bool compiled = !CompilePattern(&single, atomText.c_str(), foldCase, message);
    for (int b = 0; b < 256; ++b) {
        char byte = static_cast<char>(b);
        repeated[b] = compiled && re_match(&single, &byte, 1, 0, nullptr) == 1;
    }
    FreePattern(&single, nullptr);
    if (!compiled)
        return false;

    FoldTable(foldCase, fold);
    literal.clear();
    for (const char* p = text + atom + 1; *p; ++p)
        literal += static_cast<char>(Folded(*p));
    scanner = LiteralScanner(std::string(text + atom + 1), foldCase);
    active = true;
    return true;
}

bool StarredLiteralSearch::OccursAt(const char* text, std::size_t at) const
{
    for (std::size_t i = 0; i < literal.size(); ++i)
        if (Folded(text[at + i]) != static_cast<unsigned char>(literal[i]))
            return false;
    return true;
}

std::size_t StarredLiteralSearch::Find(const char* text, std::size_t length, std::size_t from) const
{
    // The scanner folds case as the pattern does; each place it names is checked all the same.
    const auto* data = reinterpret_cast<const unsigned char*>(text);
    while (from < length) {
        std::size_t at = from + scanner.Find(data + from, length - from);
        if (at + literal.size() > length)
            return length;
        if (OccursAt(text, at))
            return at;
        from = at + 1;
    }
    return length;
}

long StarredLiteralSearch::Search(const char* text, std::size_t length, std::size_t start, std::size_t& end) const
{
    std::size_t first = Find(text, length, start);
    if (first == length)
        return -1;
    // No occurrence lies between the start of the run and the first one, and a run that began
    // earlier would reach the first one too: the match can begin nowhere else.
    std::size_t from = first;
    while (from > start && repeated[static_cast<unsigned char>(text[from - 1])])
        --from;
    // The repetition takes every character up to the end of the run; the text may follow it at
    // any place up to there, and the longest match takes the last.
    std::size_t runEnd = first;
    while (runEnd < length && repeated[static_cast<unsigned char>(text[runEnd])])
        ++runEnd;
    std::size_t lastAt = first;
    for (std::size_t at = first + 1; at <= runEnd && at + literal.size() <= length; ++at)
        if (OccursAt(text, at))
            lastAt = at;
    end = lastAt + literal.size();
    return static_cast<long>(from);
}
