#pragma once
// A quick first question for patterns with back-references (\1 to \9), which the library
// answers slowly: whether the line could match at all. The pattern is asked again with every
// back-reference replaced by a copy of the group it refers to (what the reference matches, the
// group's own expression matches too), or by "any text" ("\(.*\)") where a copy could not stand
// for it (the group asserts something, such as an anchor, or refers back itself). That wider
// pattern matches wherever the pattern itself does and needs none of the library's slow path for
// back-references. A line that even this cannot match is passed over; any other line still goes
// to the pattern itself.

#include <cstddef>
#include <regex.h>

class BackReferenceFilter {
public:
    BackReferenceFilter() = default;
    ~BackReferenceFilter() { Reset(); }
    BackReferenceFilter(const BackReferenceFilter&) = delete;
    BackReferenceFilter& operator=(const BackReferenceFilter&) = delete;

    // Prepares for the pattern `text` (the library's default syntax, case folded as
    // CompilePattern folds it with `foldCase`). Returns whether there is a filter: the pattern
    // refers back to a group and its wider form compiles.
    bool Prepare(const char* text, bool foldCase);
    void Reset();
    bool Active() const { return active; }

    // Whether a match of the pattern may begin in text[start, length) (true when not active).
    bool MayMatch(const char* text, std::size_t length, std::size_t start);

private:
    re_pattern_buffer wider{};
    bool active = false;
};
