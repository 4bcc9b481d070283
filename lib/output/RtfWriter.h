#pragma once
// A small writer of rich-text (RTF) documents: one font, a colour table, and lines of text runs
// that are bold, underlined and coloured or not. Text is taken as bytes: a run that is valid
// UTF-8 is written as Unicode characters, any other run as code page 1252 bytes. Every byte
// outside printable ASCII and every '\', '{' and '}' is escaped, so the document itself is
// plain 7-bit text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TRtfColour {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const TRtfColour&) const = default;
};

class TRtfWriter {
public:
    // `fontName` as UTF-8 (or code page 1252); `halfPoints` is the font size in half points.
    // The colours are numbered from 1 in the order given (0 is the reader's automatic colour).
    TRtfWriter(std::string_view fontName, int halfPoints, const std::vector<TRtfColour>& colours);

    // Appends a run of text in the colour numbered `colour`. Tabs become tab characters; a line
    // feed or carriage return in the text is written as an escaped byte, never as a line break.
    void Text(std::string_view bytes, int colour, bool bold = false, bool underline = false);
    // Ends the current line.
    void EndLine();
    // The whole document, closed.
    std::string Finish();

    // Whether `bytes` are valid UTF-8 (plain ASCII is).
    static bool IsUtf8(std::string_view bytes);

private:
    void SetStyle(int colour, bool bold, bool underline);
    void AppendEscaped(std::string_view bytes);

    std::string out;
    int currentColour = -1;
    bool currentBold = false;
    bool currentUnderline = false;
    bool needSpace = false;  // a control word was written last: a text that follows needs a blank
};
