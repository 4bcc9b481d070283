#pragma once
// Finds the matches of a regular expression in one line, given a way to ask the library for the
// next match from a place: the rules that decide which of the library's matches count (whole
// words, characters split, empty matches), shared by the seek and by the thread that runs the
// library's calls for it.

#include <regex.h>

#include <cstddef>
#include <vector>

#include "output/MarkedText.h"
#include "text/TextEncoding.h"

// A group that took no part in its match.
inline constexpr MatchRange kNoGroupRange{SIZE_MAX, SIZE_MAX};
// The groups kept per match, \1 to \9.
inline constexpr std::size_t kGroupsKeptPerMatch = 9;

struct LineMatchRules {
    TextEncoding encoding = TextEncoding::Latin1;
    bool wholeWord = false;
    // An empty match is a place between two characters, and one right behind the match before it
    // does not count (for replacements); else it stands for the character after it.
    bool emptyMatchesArePlaces = false;
    bool keepGroups = false;  // the groups of each match are kept, kGroupsKeptPerMatch of them
};

// Whether the character before (after) offset `at` of a line is a word character: in 8-bit text
// the ASCII letters and digits and '_' (every byte 0x80-0xFF is a boundary there), in UTF-8 and
// 16-bit text the letters and digits of any script.
bool WordBefore(TextEncoding encoding, const unsigned char* line, std::size_t at);
bool WordAfter(TextEncoding encoding, const unsigned char* line, std::size_t length, std::size_t at);
// Whether offset `at` of a UTF-8 line lies inside a character: no match starts or ends there.
bool SplitsCharacter(TextEncoding encoding, const unsigned char* line, std::size_t length, std::size_t at);
// The end of the character an empty match at `at` stands for.
std::size_t CharacterEnd(TextEncoding encoding, const unsigned char* line, std::size_t length, std::size_t at);
bool IsRegexBlank(unsigned char c);

// The first match from `start` as the library's re_search finds it, through `call(start,
// anchored, groups)` (re_search, or re_match when anchored): its start, -1 when there is none,
// -2 when the library failed; the match in [matchStart, matchEnd). The library is asked for the
// places of groups only when its search and its match at that place disagree on what stands
// before the place ("\\B" after a search from an earlier start): asking for them costs a walk
// back over the match, and on some patterns that walk does not end.
template <typename Call>
regoff_t SearchThroughLibrary(Call&& call, re_registers& registers, std::size_t start, std::size_t& matchStart,
                              std::size_t& matchEnd)
{
    regoff_t found = call(start, false, nullptr);
    if (found < 0)
        return found;
    const regoff_t matched = call(static_cast<std::size_t>(found), true, nullptr);
    if (matched < 0) {
        found = call(start, false, &registers);
        if (found < 0)
            return found;
        matchStart = static_cast<std::size_t>(registers.start[0]);
        matchEnd = static_cast<std::size_t>(registers.end[0]);
        return found;
    }
    matchStart = static_cast<std::size_t>(found);
    matchEnd = matchStart + static_cast<std::size_t>(matched);
    return found;
}

// The groups of the match at `at` (asked of the library through `call`) after those in `groups`.
template <typename Call>
void KeepGroupsThroughLibrary(Call&& call, re_registers& registers, std::size_t at, std::vector<MatchRange>& groups)
{
    const bool found = call(at, true, &registers) >= 0;
    for (std::size_t g = 1; g <= kGroupsKeptPerMatch; ++g) {
        const bool took =
            found && g < registers.num_regs && registers.start[g] >= 0 && registers.end[g] >= registers.start[g];
        groups.push_back(took ? MatchRange{static_cast<std::size_t>(registers.start[g]),
                                           static_cast<std::size_t>(registers.end[g])}
                              : kNoGroupRange);
    }
}

// The matches of a line (`length` bytes) into `ranges` (and their groups into `groups` when the
// rules keep them), counted in `matches`. `search(start, matchStart, matchEnd)` finds the next
// match from a place as SearchThroughLibrary does; `mayRemain(start)` tells whether a match can
// still follow there; `keepGroups(at)` appends the groups of the match at `at`. With
// `firstFound`, the first match is already in [firstStart, firstEnd). Each next match is looked
// for in the line's own text from the end of the one before, so that what the pattern sees
// around it ("\\<", "\\B", "^") is the line itself. False when the library failed.
template <typename Search, typename MayRemain, typename KeepGroups>
bool FindLineMatches(const LineMatchRules& rules, const char* text, std::size_t length, bool firstFound,
                     std::size_t firstStart, std::size_t firstEnd, Search&& search, MayRemain&& mayRemain,
                     KeepGroups&& keepGroups, std::vector<MatchRange>& ranges, int& matches)
{
    matches = 0;
    ranges.clear();
    std::size_t start = 0;
    std::size_t previousEnd = SIZE_MAX;  // where the last match counted ended
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    // Where matches are places, an empty one may also stand at the end of the line (and an
    // empty line may hold one).
    while (start < length || (rules.emptyMatchesArePlaces && start == length)) {
        if (!firstFound && !mayRemain(start))
            break;  // every match holds one of the required strings: no further match
        std::size_t s = firstStart;
        std::size_t e = firstEnd;
        // The first search of the line may have been made already, on the same bytes.
        const regoff_t found = firstFound ? static_cast<regoff_t>(s) : search(start, s, e);
        firstFound = false;
        if (found == -1)
            break;
        if (found < 0)
            return false;
        if (SplitsCharacter(rules.encoding, u, length, s) || SplitsCharacter(rules.encoding, u, length, e)) {
            // A match of bytes that meets a character half way is none; the search goes on
            // from the byte after its start.
            start = s + 1;
            continue;
        }
        bool accepted = !(rules.wholeWord &&
                          (WordBefore(rules.encoding, u, s) || WordAfter(rules.encoding, u, length, e)));
        if (accepted && s == e && rules.emptyMatchesArePlaces) {
            // A place right behind the match before it does not count.
            accepted = s != previousEnd;
        } else if (accepted && s == e && s < length) {
            // An empty match stands for the one character at its place, unless that is white space.
            if (IsRegexBlank(u[s]))
                accepted = false;
            else
                e = CharacterEnd(rules.encoding, u, length, s);
        }
        if (!accepted) {
            start = e > start ? e : start + 1;
            continue;
        }
        // An empty match at the very end of the line has no character to stand for: it is
        // marked as an empty pair.
        ranges.push_back({s, e});
        if (rules.keepGroups)
            keepGroups(s);
        ++matches;
        if (e == length)
            break;
        // The search goes on behind the match, and one character further after an empty one.
        start = s == e ? e + 1 : e;
        previousEnd = e;
    }
    return true;
}
