#include "search/RegexLiterals.h"

#include <algorithm>
#include <cstring>
#include <iterator>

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

// The end of the group that opens with "\(" at `open` (the ')' of its "\)"), or null when it
// does not close.
const char* GroupEnd(const char* open)
{
    int depth = 0;
    for (const char* p = open; *p; ++p) {
        if (*p == '[') {
            p = BracketEnd(p);
            if (!p)
                return nullptr;
        } else if (*p == '\\') {
            if (!p[1])
                return nullptr;
            ++p;
            if (*p == '(')
                ++depth;
            else if (*p == ')' && --depth == 0)
                return p;
        }
    }
    return nullptr;
}

bool IsRepetition(char c)
{
    return c == '*' || c == '+' || c == '?';
}

// The number of groups that open between `from` and `to` (nested ones included), so that the
// groups after a group that is passed over keep their numbers.
int GroupsOpening(const char* from, const char* to)
{
    int opened = 0;
    for (const char* p = from; p < to; ++p) {
        if (*p == '[') {
            p = BracketEnd(p);
            if (!p)
                break;
        } else if (*p == '\\') {
            ++p;
            opened += *p == '(';
        }
    }
    return opened;
}

// The text of a group that matches one fixed string (its characters all plain), or null.
bool PlainGroupText(const char* open, const char* close, std::string& text)
{
    const char* first = open + 2;
    const char* last = close - 1;  // the backslash of "\)"
    if (first == last)
        return false;
    for (const char* p = first; p < last; ++p)
        if (std::strchr("\\[.*+?^$", *p))
            return false;
    text.assign(first, last);
    return true;
}

}  // namespace

// The end of the bracket expression that opens at `open` (its closing ']'), or null when it does
// not close. Inside a bracket a backslash is an ordinary character, and a ']' right after '[' or
// "[^" belongs to the list. So does a ']' inside a collating element "[.].]" or an equivalence
// class "[=]=]": their names run up to the first ".]" or "=]". The library's syntax here has no
// character classes, so "[:" is two ordinary characters of the list.
const char* BracketEnd(const char* open)
{
    const char* q = open + 1;
    if (*q == '^')
        ++q;
    if (*q == ']')
        ++q;
    for (; *q; ++q) {
        if (*q == ']')
            return q;
        if (*q == '[' && (q[1] == '.' || q[1] == '=')) {
            const char delimiter = q[1];
            const char* close = q + 2;
            while (*close && !(close[0] == delimiter && close[1] == ']'))
                ++close;
            if (!*close)
                return nullptr;
            q = close + 1;  // the ']' of ".]" or "=]"
        }
    }
    return nullptr;
}

std::vector<std::string> RequiredLiterals(const char* pattern)
{
    std::vector<std::string> literals;
    AlternativeReader reader;
    // What the groups of the current alternative match, by number, where that is one fixed
    // string every time: a back-reference to such a group stands for that string.
    std::string groupText[10];
    bool groupFixed[10] = {};
    int groupsOpened = 0;
    for (const char* p = pattern; *p; ++p) {
        char c = *p;
        switch (c) {
        case '\\': {
            char next = p[1];
            if (next == 0)
                return {};
            if (next == '(') {
                // A group that matches one fixed string, once, is part of the run; any other
                // group is not looked into (it may be repeated or left out as a whole, and its
                // alternatives are its own), but what stands around it is still required.
                const char* open = p;
                p = GroupEnd(p);
                if (!p)
                    return {};
                const int number = ++groupsOpened;
                groupsOpened += GroupsOpening(open + 2, p);
                std::string text;
                if (!IsRepetition(p[1]) && PlainGroupText(open, p, text)) {
                    for (char t : text)
                        reader.Literal(t);
                    if (number <= 9) {
                        groupText[number] = text;
                        groupFixed[number] = true;
                    }
                } else {
                    reader.Break();
                }
                break;
            }
            ++p;
            if (next == '|') {
                std::string literal = reader.Finish();
                if (literal.empty())
                    return {};
                literals.push_back(literal);
                // A group of another alternative is never set where this one matches.
                std::fill(std::begin(groupFixed), std::end(groupFixed), false);
            } else if (next == ')') {
                return {};  // a group that was never opened: not a pattern to reason about
            } else if (next >= '1' && next <= '9' && groupFixed[next - '0'] && !IsRepetition(p[1])) {
                for (char t : groupText[next - '0'])
                    reader.Literal(t);
            } else if (std::strchr("wWsSbB<>`'123456789", next)) {
                reader.Break();
            } else {
                reader.Literal(next);
            }
            break;
        }
        case '[':
            p = BracketEnd(p);
            if (!p)
                return {};
            reader.Break();
            break;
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

std::vector<std::string> PlainAlternatives(const char* pattern)
{
    std::vector<std::string> strings(1);
    for (const char* p = pattern; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\\' && p[1] == '|') {
            strings.emplace_back();
            ++p;
        } else if (c >= 0x80 || std::strchr("\\[.*+?^$", c)) {
            return {};
        } else {
            strings.back() += static_cast<char>(c);
        }
    }
    if (std::any_of(strings.begin(), strings.end(), [](const std::string& s) { return s.empty(); }))
        return {};
    return strings;
}

int GroupCount(const char* pattern)
{
    return GroupsOpening(pattern, pattern + std::strlen(pattern));
}

bool HoldsBackReference(const char* pattern)
{
    for (const char* p = std::strchr(pattern, '\\'); p; p = std::strchr(p + 1, '\\'))
        if (p[1] >= '1' && p[1] <= '9')
            return true;
    return false;
}
