/*
 * Checks the byte format in which a line of output carries its highlights: byte 3 opens one, byte
 * 4 closes it, and byte 1 followed by a digit stands for a low byte of the line itself.
 * AppendMarkedLine encodes a line with its matches, and TMarkedTextReader, driven by Pieces, takes
 * the result apart again, so the two are tested against each other. The other tests cover
 * shortcuts over the same format: the length of the unmarked start, the first highlight and the
 * plain text.
 */
#include <gtest/gtest.h>

#include <string>

#include "output/MarkedText.h"
#include "output/OutputEntry.h"

namespace {

// The pieces of marked text written readably: highlighted runs in [ ], a line's own byte as <n>.
std::string Pieces(std::string_view marked)
{
    std::string out;
    TMarkedTextReader reader(marked);
    TMarkedPiece piece;
    while (reader.Next(piece)) {
        // A lineByte of 0 means an ordinary run, whose bytes are in `text`; otherwise the piece is
        // one escaped byte, printed as its number.
        std::string text = piece.lineByte ? "<" + std::to_string(piece.lineByte) + ">" : std::string(piece.text);
        out += piece.highlighted ? "[" + text + "]" : text;
        // The column counts the line's own bytes: in "ab\x01" "3cd" the escape takes column 2
        // alone, so "cd" starts at 3.
        out += "@" + std::to_string(piece.column) + " ";
    }
    return out;
}

TEST(MarkedText, ReaderSeparatesMarkersFromTheLinesOwnBytes)
{
    // The literals are split after a \x escape because a hex escape swallows the hex digits that
    // follow: "\x03bc" would be a single escape.
    struct Case {
        std::string marked;
        std::string pieces;
    } cases[] = {
        {"plain", "plain@0 "},
        {"a\x03" "bc\x04" "d", "a@0 [bc]@1 d@3 "},
        {"ab\x01" "3cd \x03needle\x04 ef\x01" "4gh", "ab@0 <3>@2 cd @3 [needle]@6  ef@12 <4>@15 gh@16 "},
        {"x\x03" "open to the end", "x@0 [open to the end]@1 "},
        {"\x03" "a\x01" "1b\x04", "[a]@0 [<1>]@1 [b]@2 "},
        {"stray\x02\x01z\x04", "stray@0 z@5 "},
        {"end\x01", "end@0 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pieces(c.marked), c.pieces) << c.pieces;
}

TEST(MarkedText, UnmarkedRunStopsAtTheFirstByteOneToFourWhereverItLies)
{
    // Every position in and around the 16-byte blocks, for each byte that stops the run and for
    // the bytes next to them that do not (0, 5, and bytes above 127, which wrap when 1 is taken
    // from them).
    const std::string filler = std::string("\x00\x05\x80\x81\xff" "abc", 8);
    // The filler starts with a zero byte, hence its explicit length of 8.
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 31u, 33u, 40u}) {
        std::string text;
        for (std::size_t i = 0; i < size; ++i)
            text += filler[i % filler.size()];
        EXPECT_EQ(UnmarkedRun(text), size) << "no marker in " << size << " bytes";
        for (std::size_t at = 0; at < size; ++at)
            for (char marker : {'\x01', '\x02', '\x03', '\x04'}) {
                std::string marked = text;
                marked[at] = marker;
                if (at + 1 < size)
                    marked[at + 1] = '\x03';  // a later marker does not count
                EXPECT_EQ(UnmarkedRun(marked), at) << "byte " << int(marker) << " at " << at << " of " << size;
            }
    }
}

TEST(MarkedText, ALinesOwnMarkerBytesAreEscapedAndTheMatchesMarked)
{
    // A range is half-open: {2, 3} marks the one byte at index 2. The limit counts an escape pair
    // as one byte: with limit 3, "a", the escaped 4 and "c" fill it, and the match at 3 is never
    // opened.
    struct Case {
        std::string line;
        std::vector<MatchRange> matches;
        std::size_t limit;
        std::string marked;
        std::string pieces;
    } cases[] = {
        // The line "a<3>b" with "b" marked.
        {"a\x03" "b", {{2, 3}}, SIZE_MAX, "a\x01" "3\x03" "b\x04", "a@0 <3>@1 [b]@2 "},
        {"\x01\x02\x03\x04", {{2, 3}}, SIZE_MAX, "\x01" "1\x01" "2\x03\x01" "3\x04\x01" "4", "<1>@0 <2>@1 [<3>]@2 <4>@3 "},
        {"abc", {{3, 3}}, SIZE_MAX, "abc\x03\x04", "abc@0 "},
        {"abc", {{0, 1}, {1, 2}}, SIZE_MAX, "\x03" "a\x04\x03" "b\x04" "c", "[a]@0 [b]@1 c@2 "},
        // A cut counts the line's bytes and the markers; it may fall inside a match.
        {"abcdef", {{1, 4}}, 4, "a\x03" "bc", "a@0 [bc]@1 "},
        {"a\x04" "cdef", {{3, 4}}, 3, "a\x01" "4c", "a@0 <4>@1 c@2 "},
    };
    for (const Case& c : cases) {
        std::string out;
        std::vector<std::size_t> starts;
        AppendMarkedLine(out, c.line, c.matches, c.limit, &starts);
        EXPECT_EQ(out, c.marked) << c.pieces;
        EXPECT_EQ(Pieces(out), c.pieces);
        ASSERT_EQ(starts.size(), c.matches.size());
        // A match beyond the cut still gets a start, but one at or past the end of the output.
        for (std::size_t start : starts)
            EXPECT_TRUE(start >= out.size() || out[start] == kMatchStart) << c.pieces;
    }
}

TEST(MarkedText, FirstHighlightIsCountedInTheLinesColumns)
{
    struct Case {
        std::string marked;
        HighlightFound found;
        std::size_t column, length;
    } cases[] = {
        {"no match", HighlightFound::None, 0, 0},
        {"ab\x01" "3c\x03" "de\x04 \x03" "f\x04", HighlightFound::Complete, 4, 2},
        {"ab\x03" "cut", HighlightFound::Unclosed, 2, 0},
        {"abc\x03\x04", HighlightFound::Complete, 3, 0},
    };
    for (const Case& c : cases) {
        // The 99s show that both results are set to 0 when there is no match.
        std::size_t column = 99, length = 99;
        EXPECT_EQ(FindFirstHighlight(c.marked, column, length), c.found);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(length, c.length);
    }
}

TEST(MarkedText, PlainTextLeavesOutMarkersAndTheLinesOwnLowBytes)
{
    std::string out;
    TSFListData data{12, 0, 0};
    PlainEntryText("\x02" "ab\x01" "3cd \x03needle\x04 ef\x01" "4gh\tx", &data, true, out);
    EXPECT_EQ(out, "12\tabcd needle efgh\tx");
    // Without data there is no number to print, although numbers are asked for.
    PlainEntryText("\x06/a/b\x03.txt", nullptr, true, out);
    EXPECT_EQ(out, "/a/b.txt");
}

}  // namespace
