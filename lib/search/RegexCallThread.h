#pragma once
// Calls into the regular-expression library made on a thread of their own while the caller
// waits, so that the caller can give up on one that does not return: some patterns take the
// library minutes or longer on one line, and its calls cannot be interrupted. The caller keeps
// control meanwhile (it lets a window's events through, and decides by a stop or a time limit).
//
// A call given up is left to itself: it takes the pattern and the registers it was using with
// it (the caller's are cleared and must be compiled anew), and its thread frees them and ends
// when the call returns.

#include <regex.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class TRegexCallThread {
public:
    // Asked every few milliseconds while a call lasts, with the milliseconds it has lasted: true
    // to go on waiting.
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

    struct Shared;

private:
    void Start();

    std::shared_ptr<Shared> shared;
};
