/*
 * Turns pattern text into a compiled GNU pattern and releases it again. CompilePattern allocates
 * the tables, enters a RegexLocaleScope and calls the library; FreePattern undoes this, and is
 * also due after a failed compile, since the tables are allocated before the library sees the
 * text. Searches must run under the same kind of locale scope as the compile.
 */
#include "search/RegexPattern.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <locale.h>

#include "platform/CharTable.h"

namespace {

const char kCompileFailure[] =
    "RegEx function %s() could not compile the %s needed for the regular expression search mechanisms:\n%s";

locale_t RegexLocale(bool characters)
{
    static const locale_t bytes = newlocale(LC_ALL_MASK, "C", nullptr);
    // The first name that the system knows wins; null when it knows none, which
    // CharacterPatternsAvailable reports as false.
    static const locale_t utf8 = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if (locale_t made = newlocale(LC_ALL_MASK, name, nullptr))
                return made;
        return locale_t{};
    }();
    return characters ? utf8 : bytes;
}

}  // namespace

RegexLocaleScope::RegexLocaleScope(bool characters)
{
    locale_t locale = RegexLocale(characters);
    // Without a locale the thread keeps its own, and the null `previous` tells the destructor to
    // restore nothing.
    previous = locale ? uselocale(locale) : nullptr;
}

RegexLocaleScope::~RegexLocaleScope()
{
    if (previous)
        uselocale(previous);
}

bool CharacterPatternsAvailable()
{
    return RegexLocale(true) != locale_t{};
}

void FoldTable(bool foldCase, unsigned char table[256])
{
    for (int i = 0; i < 256; ++i) {
        auto c = static_cast<unsigned char>(i);
        table[i] = foldCase && IsUpperByte(c) ? ToLowerByte(c) : c;
    }
}

char* CompilePattern(re_pattern_buffer* pattern, const char* text, bool foldCase, char* message, bool characters)
{
    // A null program buffer of size zero makes the library allocate the program itself.
    std::memset(pattern, 0, sizeof *pattern);
    pattern->fastmap = static_cast<char*>(std::malloc(256));
    if (foldCase) {
        auto* table = static_cast<unsigned char*>(std::malloc(256));
        FoldTable(true, table);
        if (characters) {
            // Bytes beyond ASCII are parts of characters: only ASCII letters fold here.
            for (int i = 0x80; i < 256; ++i)
                table[i] = static_cast<unsigned char>(i);
        }
        // Set before compiling, because the library translates the pattern's characters as well as
        // the text's.
        pattern->translate = table;
    }
    // The library allocates the register arrays with malloc at the first search that fills them,
    // hence the plain free in FreePattern.
    pattern->regs_allocated = REGS_UNALLOCATED;

    RegexLocaleScope scope(characters);
    const char* error = re_compile_pattern(text, std::strlen(text), pattern);
    if (error)
        return DescribeCompileFailure(message, error);
    if (re_compile_fastmap(pattern) != 0) {
        std::snprintf(message, kRegexMessageSize, kCompileFailure, "re_compile_fastmap", "fastmap", "Internal error");
        return message;
    }
    return nullptr;
}

char* DescribeCompileFailure(char* message, const char* reason)
{
    std::snprintf(message, kRegexMessageSize, kCompileFailure, "re_compile_pattern", "pattern buffer", reason);
    return message;
}

void FreePattern(re_pattern_buffer* pattern, re_registers* registers)
{
    // regfree releases the compiled program, the fastmap and the translate table.
    regfree(pattern);
    pattern->fastmap = nullptr;
    pattern->translate = nullptr;
    if (registers) {
        // Zeroed registers that no search has filled may be passed too: free ignores null.
        std::free(registers->start);
        std::free(registers->end);
        registers->start = registers->end = nullptr;
        registers->num_regs = 0;
    }
}
