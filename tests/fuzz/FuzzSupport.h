#pragma once
// Shared pieces of the fuzz harnesses: each harness defines LLVMFuzzerTestOneInput and checks
// properties of the code under test; a property that does not hold stops the process with a
// message, which libFuzzer (or the replay program) reports as a finding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Writes `what` (and `detail`, shown with escapes) to standard error and aborts.
[[noreturn]] void FuzzFailure(const char* what, std::string_view detail = {});

#define FUZZ_CHECK(condition, detail)                                 \
    do {                                                              \
        if (!(condition))                                             \
            FuzzFailure("property failed: " #condition, (detail));     \
    } while (0)

// Message boxes are answered with their default button, silently.
void QuietMessages();

// Takes an input apart from its front.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : rest(reinterpret_cast<const char*>(data), size) {}
    std::uint8_t Byte()
    {
        if (rest.empty())
            return 0;
        auto b = static_cast<std::uint8_t>(rest.front());
        rest.remove_prefix(1);
        return b;
    }
    // The bytes up to the next `end` byte (which is consumed), or all that is left.
    std::string_view Until(char end)
    {
        std::size_t at = rest.find(end);
        std::string_view piece = rest.substr(0, at);
        rest.remove_prefix(at == std::string_view::npos ? rest.size() : at + 1);
        return piece;
    }
    std::string_view Rest() const { return rest; }

private:
    std::string_view rest;
};

// The longest run of repetition signs ("*", "+", "?") in a row in a pattern. The library takes
// time that grows steeply with it to compile the pattern.
std::size_t StackedRepetitions(const std::string& pattern);

// How many groups of a pattern are repeated ("\\)" followed by "*", "+" or "?"). Nested, five of
// them around an anchor take the library minutes to compile.
std::size_t RepeatedGroups(const std::string& pattern);
