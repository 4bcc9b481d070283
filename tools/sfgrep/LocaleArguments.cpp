/*
 * Re-encodes the command line through iconv for the switch parsers. Plain ASCII input, a UTF-8 or
 * ASCII codeset and one iconv does not know all return the unchanged copy early; otherwise a
 * single converter serves the arguments in turn.
 */
#include "LocaleArguments.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>

namespace {

bool Convert(iconv_t converter, const std::string& in, std::string& out)
{
    // Resets the shift state, as a failed conversion may have left the shared converter in the
    // middle of a sequence.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // Four bytes of room per input byte, plus four. From ISO-8859-1 the single byte E9 gets 8
    // bytes, uses 2 (C3 A9) and leaves room at 6, so the result is cut to 2.
    out.assign(in.size() * 4 + 4, '\0');
    char* from = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char* to = out.data();
    std::size_t room = out.size();
    if (iconv(converter, &from, &left, &to, &room) == static_cast<std::size_t>(-1))
        return false;
    out.resize(out.size() - room);
    return true;
}

}  // namespace

std::vector<std::string> ArgumentsAsUtf8(int argc, char** argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
    // ASCII arguments read alike in every locale, and start-up stays short without the lookup.
    bool ascii = true;
    for (const std::string& argument : arguments)
        for (char c : argument)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return arguments;
    // nl_langinfo reports the codeset of the current locale, so the user's locale has to be set
    // first.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0)
        return arguments;
    iconv_t converter = iconv_open("UTF-8", codeset);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return arguments;
    std::string converted;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (Convert(converter, arguments[i], converted))
            arguments[i] = converted;
    iconv_close(converter);
    return arguments;
}
