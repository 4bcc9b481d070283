#pragma once
// Writing a text document into its file: its characters are encoded a slice at a time straight
// from the document's storage and streamed into the file's replacement, so that saving a large
// document copies neither its whole text nor its whole bytes.

#include <QtGlobal>

#include <string>

#include "text/TextFormat.h"

class QTextDocument;

struct SaveOutcome {
    int error = 0;                 // errno of the failed write, or 0
    bool failedAtCreation = false; // the error came before any byte was written
    qsizetype badPosition = -1;    // a character the format cannot store (the file is left as it was)
    char16_t badCharacter = 0;
};

// Replaces the content of `path` by the text of `document` in `format` (see DocumentEncoder).
// Whatever goes wrong, the file stays as it was.
SaveOutcome SaveDocumentText(const QTextDocument& document, const std::string& path, TextFormat format,
                             bool bytewise, bool finalLineEnd);
