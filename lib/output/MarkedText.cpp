/*
 * Writes lines as marked text and reads them back. Writing puts markers around the matches and
 * escapes the line's own bytes 1 to 4; reading splits the result into plain runs and single
 * escaped bytes, with the highlight state and line column carried along. Both rely on UnmarkedRun
 * to pass over ordinary text in one step. Columns count bytes of the line, so markers add nothing
 * and an escape pair adds one.
 */
#include "output/MarkedText.h"

#include "simd/ByteClassScan.h"

std::size_t UnmarkedRun(std::string_view text)
{
    return FindByteOneToFour(text.data(), text.size());
}

// Markers only change the highlight state and the loop goes on; a run or an escaped byte ends the
// call. The piece's text is a view into the marked text, which must outlive it.
bool TMarkedTextReader::Next(TMarkedPiece& piece)
{
    while (!rest.empty()) {
        std::size_t run = UnmarkedRun(rest);
        if (run > 0) {
            piece = {rest.substr(0, run), 0, highlighted, column};
            column += run;
            rest.remove_prefix(run);
            return true;
        }
        char c = rest.front();
        rest.remove_prefix(1);
        if (c == kMatchStart) {
            highlighted = true;
        } else if (c == kMatchEnd) {
            highlighted = false;
        } else if (c == kLineByteEscape && !rest.empty() && rest.front() >= '1' && rest.front() <= '4') {
            // The bytes 1 '3' come out as lineByte 3: two bytes read, one column passed.
            piece = {{}, static_cast<char>(rest.front() - '0'), highlighted, column};
            ++column;
            rest.remove_prefix(1);
            return true;
        }
        // Any other byte 1 or 2 is no part of the line's text.
    }
    return false;
}

namespace {

// Appends at most `room` bytes of `text`, escaping the bytes 1 to 4; returns the bytes taken.
std::size_t AppendEscaped(std::string& out, std::string_view text, std::size_t room)
{
    // Cutting before escaping keeps an escape pair whole, since the room counts bytes of the line
    // and not bytes written.
    text = text.substr(0, room);
    std::size_t done = 0;
    while (done < text.size()) {
        std::size_t run = UnmarkedRun(text.substr(done));
        out.append(text.data() + done, run);
        done += run;
        if (done < text.size()) {
            out += kLineByteEscape;
            out += static_cast<char>('0' + text[done]);
            ++done;
        }
    }
    return done;
}

}  // namespace

// Alternates the text before a match with the match itself, at being the end of what was handled.
// A match starting before the previous one's end would make the length in put wrap around and
// write the rest of the line.
void AppendMarkedLine(std::string& out, std::string_view line, std::span<const MatchRange> matches,
                      std::size_t limit, std::vector<std::size_t>* starts)
{
    std::size_t room = limit;
    std::size_t at = 0;
    auto put = [&](std::size_t from, std::size_t to) {
        room -= AppendEscaped(out, line.substr(from, to - from), room);
    };
    auto mark = [&](char marker) {
        // With limit 3, "abcdef" and match [1, 3) give a, the start marker and b; the end marker
        // finds no room and the span stays open.
        if (room == 0)
            return;
        out += marker;
        --room;
    };
    for (const MatchRange& match : matches) {
        put(at, match.start);
        // Taken before the marker is written, so it is the marker's own offset, counted from the
        // beginning of out including earlier contents. A match beyond the limit still gets an
        // entry.
        if (starts)
            starts->push_back(out.size());
        mark(kMatchStart);
        put(match.start, match.end);
        mark(kMatchEnd);
        at = match.end;
    }
    put(at, line.size());
}

void AppendUnmarkedText(std::string_view marked, std::string& out)
{
    TMarkedTextReader reader(marked);
    TMarkedPiece piece;
    // Pieces for escaped bytes have an empty text and so add nothing.
    while (reader.Next(piece))
        out.append(piece.text);
}

void AppendLineWithoutMarks(std::string& out, std::string_view line)
{
    for (;;) {
        const std::size_t run = UnmarkedRun(line);
        out.append(line.data(), run);
        if (run == line.size())
            return;
        // Drops the run and the one byte 1 to 4 that stopped it.
        line.remove_prefix(run + 1);
    }
}

// Follows the same escape rules as the reader. For "ab", start, "cd", end it gives column 2 and
// length 2; an unclosed span still sets the column.
HighlightFound FindFirstHighlight(std::string_view marked, std::size_t& column, std::size_t& length)
{
    column = length = 0;
    std::size_t at = 0;  // column of the next byte of the line
    bool open = false;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        char c = marked[i];
        if (!IsMarkerRangeByte(c)) {
            ++at;
        } else if (c == kMatchStart && !open) {
            open = true;
            column = at;
        } else if (c == kMatchEnd && open) {
            length = at - column;
            return HighlightFound::Complete;
        } else if (c == kLineByteEscape && i + 1 < marked.size() && marked[i + 1] >= '1' && marked[i + 1] <= '4') {
            ++at;
            ++i;
        }
    }
    return open ? HighlightFound::Unclosed : HighlightFound::None;
}
