#pragma once
// Calls into the regular-expression library made on a thread of their own while the caller
// waits, so that the caller can give up on one that does not return: some patterns take the
// library minutes or longer on one line, and its calls cannot be interrupted. The caller keeps
// control meanwhile (it lets a window's events through, and decides by a stop or a time limit).
//
// The thread takes one call at a time, or the lines of a batch: a batch costs one hand-over for
// many lines, where one per call would cost more than most calls themselves, and far more when
// other processes keep the processors busy.
//
// Work given up is left to itself: it takes the pattern and the registers it was using with it
// (the caller's are cleared and must be compiled anew), and its thread frees them and ends when
// the library returns. The object is of no further use then.

#include <regex.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/LineMatchFinder.h"

// Lines to find the matches of, one after the other in `text`, and what was found in each.
struct TLineBatch {
    struct Line {
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    struct Found {
        int matches = 0;
        bool failed = false;              // the library failed on the line
        std::vector<MatchRange> ranges;   // the matches, left to right
        std::vector<MatchRange> groups;   // their groups, when the rules keep them
    };

    void Clear();
    void Add(std::string_view line);
    std::size_t Size() const { return lines.size(); }
    std::string_view LineText(std::size_t index) const { return {text.data() + lines[index].offset, lines[index].length}; }

    std::string text;
    std::vector<Line> lines;
    std::vector<Found> found;  // as many as lines once the batch is searched
};

class TRegexCallThread {
public:
    // Asked every few milliseconds while a call (or the line of a batch being searched) lasts,
    // with the milliseconds it has lasted: true to go on waiting.
    using KeepWaiting = std::function<bool(std::int64_t waitedMs)>;

    TRegexCallThread() = default;
    ~TRegexCallThread();
    TRegexCallThread(const TRegexCallThread&) = delete;
    TRegexCallThread& operator=(const TRegexCallThread&) = delete;

    // re_search over text[start, length), or with `anchored` re_match at `start`, on `pattern`
    // (compiled for characters when `characters` is set), with the places in `registers` when
    // given. False when `keepWaiting` gave up: `pattern` and `registers` are then cleared.
    bool Call(re_pattern_buffer& pattern, re_registers* registers, const char* text, std::size_t length,
              std::size_t start, bool anchored, bool characters, const KeepWaiting& keepWaiting, regoff_t& result);

    // The batch to fill before MatchLines, and to read its results from afterwards.
    TLineBatch& Lines();

    // Finds the matches of the batch's lines from `first` on (FindLineMatches under `rules`), into
    // the batch's `found`. The thread returns after a few milliseconds, or after a line with a
    // match when `stopAtMatch` is set, with the lines it finished: [first, done). False when
    // `keepWaiting` gave up on a line (line `done`): the lines before it are finished, and
    // `pattern` and `registers` are cleared as for Call.
    bool MatchLines(re_pattern_buffer& pattern, re_registers& registers, bool characters, const LineMatchRules& rules,
                    std::size_t first, bool stopAtMatch, const KeepWaiting& keepWaiting, std::size_t& done);

    struct Shared;

private:
    void Start();
    bool Hand(re_pattern_buffer& pattern, re_registers* registers, std::chrono::microseconds spin,
              const KeepWaiting& keepWaiting);

    std::shared_ptr<Shared> shared;
    bool gaveUp = false;
};
