#include "text/UnicodeLetters.h"

#include <clocale>
#include <cwctype>
#include <initializer_list>
#include <locale.h>
#include <map>
#include <wctype.h>

namespace {

locale_t UnicodeLocale()
{
    // Created once, never freed: the functions below only read it.
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (locale_t made = newlocale(LC_CTYPE_MASK, name, nullptr))
                return made;
        }
        return locale_t{};
    }();
    return locale;
}

}  // namespace

bool UnicodeLettersAvailable()
{
    return UnicodeLocale() != locale_t{};
}

char32_t FoldCase(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    locale_t locale = UnicodeLocale();
    if (!locale)
        return c;
    // Upper-casing first brings every case form (title case, final sigma, the Kelvin sign...)
    // to one character, lower-casing that gives the folded form.
    auto upper = static_cast<wint_t>(towupper_l(static_cast<wint_t>(c), locale));
    return static_cast<char32_t>(towlower_l(upper, locale));
}

bool IsWordCharacter(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    locale_t locale = UnicodeLocale();
    return locale && iswalnum_l(static_cast<wint_t>(c), locale);
}

std::u32string CaseForms(char32_t c)
{
    // The characters beyond ASCII that share a folded form with another character, by that form.
    static const std::map<char32_t, std::u32string> classes = [] {
        std::map<char32_t, std::u32string> byFold;
        if (!UnicodeLettersAvailable())
            return byFold;
        // Case pairs lie below U+1F000.
        for (char32_t x = 0x80; x < 0x1F000; ++x) {
            char32_t folded = FoldCase(x);
            if (folded != x)
                byFold[folded] += x;
        }
        for (auto& [folded, forms] : byFold)
            if (folded >= 0x80)
                forms += folded;
        return byFold;
    }();
    if (c < 0x80)
        return std::u32string(1, c);
    auto found = classes.find(FoldCase(c));
    if (found == classes.end())
        return std::u32string(1, c);
    std::u32string forms;
    for (char32_t form : found->second)
        if (form >= 0x80)
            forms += form;
    return forms.empty() ? std::u32string(1, c) : forms;
}
