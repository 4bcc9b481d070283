#pragma once
// The replacement text of a run with references to the parts of each match: "\1" to "\9" stand
// for the groups of a regular expression, "\&" for the whole match and "\\" for one backslash;
// any other backslash stands for itself. With line breaks ("\n" in the replacement), backslash
// and 'n' stand for a line break, so that "\\n" stays the two characters backslash and 'n'.

#include <string>
#include <string_view>
#include <vector>

struct ReplacementPiece {
    std::string text;  // written as it stands, when `group` is negative
    int group = -1;    // else the part of the match: 0 the whole match, 1 to 9 a group
};

class ReplacementText {
public:
    // Takes the text as typed apart into pieces.
    void Parse(std::string_view typed, bool lineBreaks);
    // A text without references: one piece of plain text.
    void SetPlain(std::string_view text);

    const std::vector<ReplacementPiece>& Pieces() const { return pieces; }
    bool HasReferences() const { return highestGroup >= 0; }
    // The highest group referred to; 0 when only the whole match is, -1 without references.
    int HighestGroup() const { return highestGroup; }

private:
    void AddText(std::string_view text);

    std::vector<ReplacementPiece> pieces;
    int highestGroup = -1;
};
