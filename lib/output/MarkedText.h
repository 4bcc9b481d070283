#pragma once
// Marked text: the text of a match or replacement entry. The byte 3 starts a highlighted span
// and the byte 4 ends it (a span left open runs to the end of the text). A line's own byte 1 to
// 4 cannot stand for itself there: it is written as the byte 1 followed by the digit of its value
// ('1' to '4'). Every reader of marked text goes through TMarkedTextReader, so that no such byte
// is ever taken for a marker.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kMatchStart = 3;
inline constexpr char kMatchEnd = 4;
inline constexpr char kLineByteEscape = 1;

inline bool IsMarkerRangeByte(char c)
{
    return static_cast<unsigned char>(c) - 1u < 4u;
}

// How many bytes at the start of `text` are none of the bytes 1 to 4: the run up to the first
// marker or escape, or the whole text. Looks at 16 bytes at a time.
std::size_t UnmarkedRun(std::string_view text);

struct TMarkedPiece {
    std::string_view text;     // a run of the line's bytes, none of them 1 to 4
    char lineByte = 0;         // or, with `text` empty, one of the line's own bytes 1 to 4
    bool highlighted = false;  // inside a highlighted span
    std::size_t column = 0;    // offset of the piece in the line
};

class TMarkedTextReader {
public:
    explicit TMarkedTextReader(std::string_view marked) : rest(marked) {}
    // The next piece, in order; false at the end of the text.
    bool Next(TMarkedPiece& piece);

private:
    std::string_view rest;
    std::size_t column = 0;
    bool highlighted = false;
};

// Where a match lies in a line: [start, end).
struct MatchRange {
    std::size_t start;
    std::size_t end;
    bool operator==(const MatchRange&) const = default;
};

// Appends a line and its matches (ascending, not overlapping) as marked text: each match
// between the markers, the line's own bytes 1 to 4 escaped. At most `limit` of the line's bytes
// and markers are written (an escaped byte counts as one). Where each match's start marker went
// in `out` is put into `starts` when it is given.
void AppendMarkedLine(std::string& out, std::string_view line, std::span<const MatchRange> matches,
                      std::size_t limit = SIZE_MAX, std::vector<std::size_t>* starts = nullptr);

// Appends the line's text without markers; its own bytes 1 to 4 are left out, as the plain-text
// output has always written them.
void AppendUnmarkedText(std::string_view marked, std::string& out);

// Appends a line as its marked text (AppendMarkedLine, no limit) reads without its markers: its
// bytes but 1 to 4. That is marked text too, without highlights.
void AppendLineWithoutMarks(std::string& out, std::string_view line);

enum class HighlightFound { None, Unclosed, Complete };
// The first highlighted span: its column and length in the line (`length` 0 unless Complete).
HighlightFound FindFirstHighlight(std::string_view marked, std::size_t& column, std::size_t& length);
