#include "search/BackReferenceFilter.h"

#include <string>
#include <utility>
#include <vector>

#include "search/RegexLiterals.h"
#include "search/RegexPattern.h"

namespace {

// Whether the text of a group can stand for what a reference to the group matches: it holds no
// anchor or other assertion (a copy would assert it at another place) and no reference itself.
bool CopiesAsReference(const char* begin, const char* end)
{
    for (const char* p = begin; p < end; ++p) {
        if (*p == '[') {
            const char* close = BracketEnd(p);
            if (!close || close >= end)
                return false;
            p = close;
        } else if (*p == '^' || *p == '$') {
            return false;
        } else if (*p == '\\' && p + 1 < end) {
            const char c = *++p;
            if ((c >= '1' && c <= '9') || c == '<' || c == '>' || c == 'b' || c == 'B' || c == '`' || c == '\'')
                return false;
        }
    }
    return true;
}

// The pattern with each back-reference replaced by a group that takes what the referred group
// can match (a copy of its text), or any text when the copy cannot stand for it. Brackets are
// copied as they are (a backslash is an ordinary character inside them), and so is every other
// escape. Empty when a bracket does not close: the library then refuses the pattern anyway.
std::string WithoutBackReferences(const char* pattern)
{
    std::string wider;
    std::vector<std::pair<int, const char*>> open;  // groups begun and not yet closed
    std::vector<std::string> groups(1);             // the text of each closed group, by number
    int groupCount = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '[') {
            const char* close = BracketEnd(p);
            if (!close)
                return {};
            wider.append(p, close + 1);
            p = close;
        } else if (*p == '\\' && p[1] >= '1' && p[1] <= '9') {
            const auto number = static_cast<std::size_t>(p[1] - '0');
            const bool known = number < groups.size() && !groups[number].empty();
            wider += "\\(";
            wider += known ? groups[number] : std::string(".*");
            wider += "\\)";
            ++p;
        } else if (*p == '\\' && p[1]) {
            if (p[1] == '(') {
                open.emplace_back(++groupCount, p + 2);
                groups.resize(static_cast<std::size_t>(groupCount) + 1);
            } else if (p[1] == ')' && !open.empty()) {
                const auto [number, begin] = open.back();
                open.pop_back();
                if (CopiesAsReference(begin, p))
                    groups[static_cast<std::size_t>(number)].assign(begin, p);
            }
            wider.append(p, 2);
            ++p;
        } else {
            wider += *p;
        }
    }
    return wider;
}

}  // namespace

bool BackReferenceFilter::Prepare(const char* text, bool foldCase)
{
    Reset();
    if (!HoldsBackReference(text))
        return false;
    const std::string widerText = WithoutBackReferences(text);
    if (widerText.empty())
        return false;
    char message[kRegexMessageSize];
    if (CompilePattern(&wider, widerText.c_str(), foldCase, message)) {
        FreePattern(&wider, nullptr);
        return false;
    }
    // Only whether it matches is asked: the library need not work out where.
    wider.no_sub = 1;
    active = true;
    return true;
}

void BackReferenceFilter::Reset()
{
    if (active)
        FreePattern(&wider, nullptr);
    active = false;
}

bool BackReferenceFilter::MayMatch(const char* text, std::size_t length, std::size_t start)
{
    if (!active)
        return true;
    const regoff_t found = re_search(&wider, text, static_cast<regoff_t>(length), static_cast<regoff_t>(start),
                                     static_cast<regoff_t>(length - start), nullptr);
    return found != -1;  // a failure of the library (-2) is left to the pattern itself
}
