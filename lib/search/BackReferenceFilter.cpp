#include "search/BackReferenceFilter.h"

#include <string>

#include "search/RegexLiterals.h"
#include "search/RegexPattern.h"

namespace {

// The pattern with each back-reference replaced by a group that takes any text. Brackets are
// copied as they are (a backslash is an ordinary character inside them), and so is every other
// escape. Empty when a bracket does not close: the library then refuses the pattern anyway.
std::string WithAnyTextForBackReferences(const char* pattern)
{
    std::string wider;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '[') {
            const char* close = BracketEnd(p);
            if (!close)
                return {};
            wider.append(p, close + 1);
            p = close;
        } else if (*p == '\\' && p[1] >= '1' && p[1] <= '9') {
            wider += "\\(.*\\)";
            ++p;
        } else if (*p == '\\' && p[1]) {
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
    const std::string widerText = WithAnyTextForBackReferences(text);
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
