#pragma once
// TToken splits one line of text into tokens separated by a single delimiter character, taken
// one after the other or by zero-based index. getToken terminates the token in place in the
// source; CopyToken copies it out and leaves the source as it is. Optionally a quote character
// protects delimiters inside quoted parts (and may be left out of the token), white space around
// tokens is trimmed, and a maximum number of tokens per line is enforced. A line feed ends the
// line just as the end of the string does.
//
// A request that cannot be served is shown to the user in a message box and answered with null;
// the splitter stays usable.

#include <cstddef>

class TToken {
public:
    // `maxTokens` 0 (or less) means no limit. A white-space quote character counts as none.
    explicit TToken(char delimiter = ';', char quoteChar = 0, bool stripQuotes = false, int maxTokens = 0,
                    char* source = nullptr, bool trimBlanks = true);
    virtual ~TToken();
    TToken(const TToken&) = delete;
    TToken& operator=(const TToken&) = delete;

    // Takes `source` over when it is given and differs from the current one: as an owned copy
    // with `copy`, else borrowed (getToken then writes into it). Always rewinds to the first token.
    void SetSource(char* source, bool copy);
    void SetSource(const char* source) { SetSource(const_cast<char*>(source), true); }

    // The token `index` (-1: the next one), terminated in place, or null. A non-null `source`
    // replaces the current one (borrowed); a non-zero `maxTokens` replaces the limit.
    char* getToken(int index = -1, char* source = nullptr, int maxTokens = 0);

    // Copies the token into `buffer` (of `size` bytes, terminated) and returns `buffer`. Null when
    // there is no such token (the buffer is then empty) or when the token did not fit (the buffer
    // then holds as much of it as fits).
    char* CopyToken(char* buffer, std::size_t size, int index = -1, char* source = nullptr);

    // The two steps of both operations above: whether the request may be served, and where the
    // token lies (its start, or null; `end` is where it ends).
    bool CheckIndex(int index, char* source);
    char* LocateToken(int index, char*& end);

    bool stripQuotes;        // leave the opening and closing quote characters out of a token
    bool trimBlanks;         // remove white space at the start and the end of every token
    bool ownsSource = false; // `source` is the splitter's own copy
    int taken = 0;           // index of the next token
    int maxIndex;            // largest allowed index; negative means no limit
    char delimiter;
    char* source = nullptr;  // the line being split
    char quoteChar;          // 0: none
    char* pos = nullptr;     // where the search for the next token begins

private:
    // Both steps: the token's start (or null) and its end.
    char* FindToken(int index, char* source, char*& end);
    void ReleaseSource();
    char* SkipToken(char* p) const;
    void ShowIndexBeyondLine(int index) const;
};
