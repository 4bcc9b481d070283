#include "search/RegexPattern.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "platform/CharTable.h"

namespace {

const char kCompileFailure[] =
    "RegEx function %s() could not compile the %s needed for the regular expression search mechanisms:\n%s";

// The library reads the multibyte settings of the thread's locale when it compiles; lines are
// bytes, whatever locale the host process runs in.
class ByteLocaleScope {
public:
    ByteLocaleScope()
    {
        static locale_t byteLocale = newlocale(LC_ALL_MASK, "C", nullptr);
        previous = byteLocale ? uselocale(byteLocale) : nullptr;
    }
    ~ByteLocaleScope()
    {
        if (previous)
            uselocale(previous);
    }
    ByteLocaleScope(const ByteLocaleScope&) = delete;
    ByteLocaleScope& operator=(const ByteLocaleScope&) = delete;

private:
    locale_t previous;
};

}  // namespace

void FoldTable(bool foldCase, unsigned char table[256])
{
    for (int i = 0; i < 256; ++i) {
        auto c = static_cast<unsigned char>(i);
        table[i] = foldCase && IsUpperByte(c) ? ToLowerByte(c) : c;
    }
}

char* CompilePattern(re_pattern_buffer* pattern, const char* text, bool foldCase, char* message)
{
    std::memset(pattern, 0, sizeof *pattern);
    pattern->fastmap = static_cast<char*>(std::malloc(256));
    if (foldCase) {
        auto* table = static_cast<unsigned char*>(std::malloc(256));
        FoldTable(true, table);
        pattern->translate = table;
    }
    pattern->regs_allocated = REGS_UNALLOCATED;

    ByteLocaleScope bytes;
    const char* error = re_compile_pattern(text, std::strlen(text), pattern);
    if (error) {
        std::snprintf(message, kRegexMessageSize, kCompileFailure, "re_compile_pattern", "pattern buffer", error);
        return message;
    }
    if (re_compile_fastmap(pattern) != 0) {
        std::snprintf(message, kRegexMessageSize, kCompileFailure, "re_compile_fastmap", "fastmap", "Internal error");
        return message;
    }
    return nullptr;
}

void FreePattern(re_pattern_buffer* pattern, re_registers* registers)
{
    // regfree releases the compiled program, the fastmap and the translate table.
    regfree(pattern);
    pattern->fastmap = nullptr;
    pattern->translate = nullptr;
    if (registers) {
        std::free(registers->start);
        std::free(registers->end);
        registers->start = registers->end = nullptr;
        registers->num_regs = 0;
    }
}
