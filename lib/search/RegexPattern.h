#pragma once
// Compiling a search text into a GNU regular expression (the library's default syntax) and
// releasing it again.

#include <locale.h>
#include <regex.h>

// Room for the longest compile message.
inline constexpr int kRegexMessageSize = 512;

// The translate table of a pattern: with `foldCase` the upper-case letters of the character
// table become their lower-case forms, every other byte stays itself.
void FoldTable(bool foldCase, unsigned char table[256]);

// Compiles `text` into `pattern`, with a fastmap, and with a translate table that folds the
// upper-case letters of the character table when `foldCase` is set. Returns null on success,
// else `message` (kRegexMessageSize bytes) holding the reason. With `characters` the pattern
// matches UTF-8 text character by character ('.' and bracket expressions take whole
// characters), its translate table folds ASCII letters only, and it must be searched inside a
// RegexLocaleScope for characters.
char* CompilePattern(re_pattern_buffer* pattern, const char* text, bool foldCase, char* message,
                     bool characters = false);

// Fills `message` (kRegexMessageSize bytes) with the words of a failed compile for `reason` and
// returns it.
char* DescribeCompileFailure(char* message, const char* reason);

// The library reads the multibyte settings of the thread's locale when it compiles and when it
// searches: inside this scope the calling thread's locale is C (bytes) or C.UTF-8 (characters).
// Only the calling thread is affected, and only while the scope lasts.
class RegexLocaleScope {
public:
    explicit RegexLocaleScope(bool characters);
    ~RegexLocaleScope();
    RegexLocaleScope(const RegexLocaleScope&) = delete;
    RegexLocaleScope& operator=(const RegexLocaleScope&) = delete;

private:
    locale_t previous;
};

// Whether patterns can be compiled for characters (the C.UTF-8 locale is there).
bool CharacterPatternsAvailable();

// Releases what CompilePattern allocated (and the registers' arrays, when given) and clears
// the pointers.
void FreePattern(re_pattern_buffer* pattern, re_registers* registers);
