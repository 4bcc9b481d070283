#include "search/RegexLiterals.h"

#include <cstring>

namespace {

// Collects the longest run of characters that stand one after the other in every match of an
// alternative. Anything whose meaning is not plain ends the current run; that only ever makes the
// result shorter, never wrong.
class AlternativeReader {
public:
    void Literal(char c)
    {
        if (repeatedOnce)
            Break();
        run += c;
    }
    void Break()
    {
        repeatedOnce = false;
        if (run.size() > longest.size())
            longest = run;
        run.clear();
    }
    // A repetition operator after the last character: with '*' and '?' that character may be
    // missing, with '+' the characters after it need not follow it directly. Operators stack
    // ("a+*" repeats "a+"): after '+' the run is kept open until what follows tells.
    void Repeat(char op)
    {
        if (op == '+') {
            repeatedOnce = true;
            return;
        }
        if (!run.empty())
            run.pop_back();
        Break();
    }
    std::string Finish()
    {
        Break();
        std::string result = longest;
        longest.clear();
        return result;
    }

private:
    std::string run;
    std::string longest;
    bool repeatedOnce = false;  // '+' followed the run's last character
};

}  // namespace

std::vector<std::string> RequiredLiterals(const char* pattern)
{
    std::vector<std::string> literals;
    AlternativeReader reader;
    for (const char* p = pattern; *p; ++p) {
        char c = *p;
        switch (c) {
        case '\\': {
            char next = p[1];
            if (next == 0)
                return {};
            ++p;
            if (next == '|') {
                std::string literal = reader.Finish();
                if (literal.empty())
                    return {};
                literals.push_back(literal);
            } else if (next == '(' || next == ')') {
                return {};  // groups may repeat or be left out as a whole
            } else if (std::strchr("wWsSbB<>`'123456789", next)) {
                reader.Break();
            } else {
                reader.Literal(next);
            }
            break;
        }
        case '[': {
            // A bracket list: a ']' right after '[' or '[^' belongs to the list.
            const char* q = p + 1;
            if (*q == '^')
                ++q;
            if (*q == ']')
                ++q;
            while (*q && *q != ']')
                ++q;
            if (!*q)
                return {};
            p = q;
            reader.Break();
            break;
        }
        case '*':
        case '+':
        case '?':
            reader.Repeat(c);
            break;
        case '.':
        case '^':
        case '$':
            reader.Break();
            break;
        default:
            reader.Literal(c);
            break;
        }
    }
    std::string literal = reader.Finish();
    if (literal.empty())
        return {};
    literals.push_back(literal);
    return literals;
}

bool HoldsBackReference(const char* pattern)
{
    for (const char* p = std::strchr(pattern, '\\'); p; p = std::strchr(p + 1, '\\'))
        if (p[1] >= '1' && p[1] <= '9')
            return true;
    return false;
}
