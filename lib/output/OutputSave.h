#pragma once
// Saving the output list to a file, as plain text or as a rich-text document that keeps the
// list's colours. Either way the file is written beside the chosen name and put in its place
// only when it is complete: an existing file is never lost, and a failed save leaves nothing
// half written under the chosen name.

#include <cstddef>
#include <string>
#include <string_view>

#include "output/OutputEntry.h"
#include "output/RtfWriter.h"

// The entries of an output list, in order.
class TOutputEntries {
public:
    virtual ~TOutputEntries() = default;
    virtual std::size_t Count() const = 0;
    // The entry's text, beginning with its kind byte.
    virtual std::string_view Text(std::size_t index) const = 0;
    // The entry's line data, or null.
    virtual const TSFListData* Data(std::size_t index) const = 0;
};

// What a saved list holds besides its entries.
struct TOutputDocument {
    std::string title;        // OutputTitle
    std::string optionsLine;  // OptionsLine
    bool showLineNos = true;
};

// The font and the five colours of a rich-text document (white already turned black).
struct TRichTextStyle {
    std::string fontName;
    int halfPoints = 20;
    TRtfColour normal, search, replacement, location, error;
};

// Checks that an existing file of that name may be replaced; when it may not, says so ("The
// file ... already exists and Sifton cannot delete it...") and returns false.
bool CheckOutputFileReplaceable(const std::string& path);

// Writes the list as 8-bit text with CR LF line ends: the title, the options line, a line of
// hyphens and an empty line, then one line per entry. Failures are reported; returns false
// when the file was not saved.
bool WriteTextOutput(const std::string& path, const TOutputDocument& document, const TOutputEntries& entries);

// The rich-text document of the list: the title and options lines underlined, then one line per
// entry in its colours, highlighted spans bold.
std::string RichTextOutput(const TOutputDocument& document, const TOutputEntries& entries,
                           const TRichTextStyle& style);
// Writes that document. Failures are reported; returns false when the file was not saved.
bool WriteRichTextOutput(const std::string& path, const TOutputDocument& document, const TOutputEntries& entries,
                         const TRichTextStyle& style);
