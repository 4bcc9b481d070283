/*
 * Converts registry trees to and from REGEDIT4 export text. For reading, the text is split into
 * lines and checked for stray bytes, then taken line by line: a key line selects the current key,
 * and the value lines after it fill that key. The first error stops the parse with its line number
 * and leaves the tree partly filled, so the tree may be used only after success. For writing, the
 * tree is walked parent before child, and each value gets a form that the parser turns back into
 * the same type and bytes.
 */
#include "platform/registry/RegistryText.h"

#include <cstdio>
#include <vector>

namespace {

constexpr std::size_t kWrapColumn = 77;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parses 1 to `maxDigits` hex digits that make up all of `s`.
bool ParseHexNumber(std::string_view s, std::size_t maxDigits, std::uint32_t& number)
{
    // The length limit also rules out overflow: 8 digits just fill the 32 bits. An empty string is
    // refused, which is how a missing number is caught.
    if (s.empty() || s.size() > maxDigits)
        return false;
    number = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0)
            return false;
        number = number * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
}

std::string Escape(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 2);
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// Reads a quoted string starting at s[0] == '"'; leaves the rest after the closing quote.
bool ParseQuoted(std::string_view& s, std::string& out)
{
    out.clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        // A backslash before any other character stands for itself, so a\b is read as three
        // characters, while a\\b also gives a\b.
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"'))
            c = s[++i];
        out += c;
    }
    return false;
}

// A REG_SZ that the quoted form carries exactly: one terminating zero and no control bytes.
bool IsPlainString(const std::string& data)
{
    // Data without a terminating zero has to go out as hex, because reading a quoted string always
    // adds one.
    if (data.empty() || data.back() != '\0')
        return false;
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up do not turn negative and count as control bytes. A
        // zero inside the text is below 0x20 and therefore also leads to the hex form.
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 && c != '\t')
            return false;
    }
    return true;
}

// Holds views into the text, which must outlive the parser. Run must be given the same text as the
// constructor, since it works on the lines split there.
class Parser {
public:
    Parser(std::string_view text, RegHive& hive, RegTextError& error) : hive(hive), error(error)
    {
        SplitLines(text);
    }

    bool Run(std::string_view text)
    {
        // An empty file is a valid, empty store. The test also guards CheckBytes, which looks at
        // the last byte.
        if (text.empty())
            return true;
        if (!CheckBytes(text))
            return false;
        std::size_t i = 0;
        while (i < lines.size() && TrimRight(lines[i]).empty())
            ++i;
        if (i == lines.size() || !SameRegName(TrimRight(lines[i]), "REGEDIT4"))
            return Fail(static_cast<int>(i < lines.size() ? i + 1 : 1), "it does not begin with REGEDIT4");
        // The index goes to Value and Hex by reference: a wrapped value moves it past its
        // continuation lines, so this loop does not take them for new entries.
        for (++i; i < lines.size(); ++i) {
            std::string_view line = TrimLeft(lines[i]);
            if (line.empty() || line.front() == ';')
                continue;
            bool ok = line.front() == '[' ? Section(i, line)
                    : (line.front() == '"' || line.front() == '@') ? Value(i, line)
                    : Fail(static_cast<int>(i + 1), "the line is neither a key nor a value");
            if (!ok)
                return false;
        }
        return true;
    }

private:
    void SplitLines(std::string_view text)
    {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            lines.push_back(line);
            start = end + 1;
        }
    }

    // Binary garbage, or a file that stops in the middle of a line.
    bool CheckBytes(std::string_view text)
    {
        int line = 1;
        for (std::size_t i = 0; i < text.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '\n')
                ++line;
            else if (c < 0x20 && c != '\t' && !(c == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                return Fail(line, "it holds binary data");
        }
        // The writer ends each line with a line feed, so a missing one is taken as a sign that the
        // file was cut off.
        if (text.back() != '\n')
            return Fail(static_cast<int>(lines.size()), "it ends in the middle of a line");
        return true;
    }

    bool Fail(int line, const char* what)
    {
        error.line = line;
        error.what = what;
        return false;
    }

    bool Section(std::size_t i, std::string_view line)
    {
        // The last bracket closes the line, so a key name may contain ']' itself: [HKEY_USERS\a]b]
        // names the key a]b.
        std::size_t close = line.rfind(']');
        if (close == std::string_view::npos || !TrimLeft(line.substr(close + 1)).empty())
            return Fail(static_cast<int>(i + 1), "a key line has no closing bracket");
        std::string_view inner = line.substr(1, close - 1);
        bool remove = !inner.empty() && inner.front() == '-';
        if (remove)
            inner.remove_prefix(1);
        std::size_t slash = inner.find('\\');
        // Without a backslash `slash` is npos, so the whole text is the root's name and the path
        // stays empty, meaning the root key itself.
        int root = RegRootByName(inner.substr(0, slash));
        RegPath path;
        if (root < 0)
            return Fail(static_cast<int>(i + 1), "a key line names no known root key");
        if (!SplitRegPath(slash == std::string_view::npos ? std::string_view() : inner.substr(slash + 1), path))
            return Fail(static_cast<int>(i + 1), "a key name is empty");
        if (remove) {
            hive.Remove(root, path);
            // The old pointer might lead into the deleted branch. With null, a value line that
            // follows is reported as standing outside of any key.
            current = nullptr;
        } else {
            current = &hive.Create(root, path);
        }
        return true;
    }

    bool Value(std::size_t& i, std::string_view line)
    {
        int lineNo = static_cast<int>(i + 1);
        if (!current)
            return Fail(lineNo, "a value stands outside of any key");
        std::string name;
        // '@' is the default value, which is stored under the empty name.
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else if (!ParseQuoted(line, name)) {
            return Fail(lineNo, "a value name has no closing quote");
        }
        line = TrimLeft(line);
        if (line.empty() || line.front() != '=')
            return Fail(lineNo, "a value name is not followed by '='");
        line = TrimLeft(line.substr(1));
        if (!line.empty() && line.front() == '"') {
            std::string text;
            if (!ParseQuoted(line, text) || !TrimRight(line).empty())
                return Fail(lineNo, "a string value is not closed");
            // The file leaves out the terminating zero that belongs to the stored data;
            // FormatValueLines drops it again.
            text += '\0';
            current->SetValue(name, 1, std::move(text));
            return true;
        }
        std::string_view rest = TrimRight(line);
        if (rest == "-") {
            current->RemoveValue(name);
            return true;
        }
        if (rest.substr(0, 6) == "dword:") {
            std::uint32_t number;
            if (!ParseHexNumber(rest.substr(6), 8, number))
                return Fail(lineNo, "a dword value is not a hex number of up to 8 digits");
            std::string data(4, '\0');
            // Lowest byte first, whatever the machine's own order: dword:1f is stored as 1F 00 00
            // 00.
            for (int b = 0; b < 4; ++b)
                data[static_cast<std::size_t>(b)] = static_cast<char>((number >> (8 * b)) & 0xFF);
            current->SetValue(name, 4, std::move(data));
            return true;
        }
        if (rest.substr(0, 3) == "hex")
            return Hex(i, rest.substr(3), name);
        return Fail(lineNo, "a value has data of no known form");
    }

    bool Hex(std::size_t& i, std::string_view rest, const std::string& name)
    {
        int lineNo = static_cast<int>(i + 1);
        // A plain "hex:" means REG_BINARY; other types stand in brackets as a hex number, so
        // "hex(7):" is REG_MULTI_SZ.
        std::uint32_t type = 3;
        if (!rest.empty() && rest.front() == '(') {
            std::size_t close = rest.find(')');
            if (close == std::string_view::npos || !ParseHexNumber(rest.substr(1, close - 1), 8, type))
                return Fail(lineNo, "a hex value has a bad type number");
            rest.remove_prefix(close + 1);
        }
        if (rest.empty() || rest.front() != ':')
            return Fail(lineNo, "a hex value has no ':'");
        rest.remove_prefix(1);
        std::string all(rest);
        // Joins the wrapped lines into one list before any byte is read: "01,\" followed by "  02"
        // becomes "01,02". Errors still name the line where the value began, because lineNo was
        // taken before `i` moves.
        while (!all.empty() && all.back() == '\\') {
            all.pop_back();
            if (++i >= lines.size())
                return Fail(lineNo, "a wrapped hex value ends with the file");
            all += TrimRight(TrimLeft(lines[i]));
        }
        std::string data;
        switch (ParseHexBytes(all, data)) {
        case HexBytesError::None:
            break;
        case HexBytesError::NotHex:
            return Fail(lineNo, "a hex value holds something else than hex bytes");
        case HexBytesError::TrailingComma:
            return Fail(lineNo, "a hex value ends with a comma");
        }
        current->SetValue(name, type, std::move(data));
        return true;
    }

    RegHive& hive;
    RegTextError& error;
    std::vector<std::string_view> lines;
    // Null until the first key line and again after a line that deletes a key.
    RegKey* current = nullptr;
};

void FormatKey(std::string& out, int root, RegPath& path, const RegKey& key)
{
    // A root without values gets no line of its own, but a key without values does, as it would
    // otherwise be lost on the next read.
    if (!path.empty() || !key.values.empty()) {
        out += FormatSectionLine(root, path);
        for (const RegValue& value : key.values)
            out += FormatValueLines(value);
        out += '\n';
    }
    for (const auto& [name, child] : key.children) {
        // One path serves the whole walk; each push must be matched by the pop below, or the
        // following keys would be written under the wrong parent.
        path.push_back(child->name);
        FormatKey(out, root, path, *child);
        path.pop_back();
    }
}

}  // namespace

HexBytesError ParseHexBytes(std::string_view text, std::string& bytes)
{
    std::string_view list = TrimRight(TrimLeft(text));
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string_view item = TrimRight(TrimLeft(list.substr(0, comma)));
        std::uint32_t byte;
        // One or two digits are accepted, so "1, ff" gives 01 FF. An empty item, as in "1,,2",
        // counts as not hex.
        if (!ParseHexNumber(item, 2, byte))
            return HexBytesError::NotHex;
        bytes += static_cast<char>(byte);
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
        // Without this test the loop would simply end after "01," and a list cut short would pass
        // as complete.
        if (TrimLeft(list).empty())
            return HexBytesError::TrailingComma;
    }
    return HexBytesError::None;
}

bool ParseRegistryText(std::string_view text, RegHive& hive, RegTextError& error)
{
    Parser parser(text, hive, error);
    return parser.Run(text);
}

std::string FormatSectionLine(int root, const RegPath& path)
{
    std::string line = "[";
    line += RegRootName(root);
    for (const std::string& part : path) {
        // Key names are written as they are, without Escape, and Section reads them the same way.
        line += '\\';
        line += part;
    }
    line += "]\n";
    return line;
}

std::string FormatValueLines(const RegValue& value)
{
    std::string line = value.name.empty() ? std::string("@=") : "\"" + Escape(value.name) + "\"=";
    char number[32];
    if (value.type == 1 && IsPlainString(value.data)) {
        line += '"';
        line += Escape(std::string_view(value.data).substr(0, value.data.size() - 1));
        line += "\"\n";
        return line;
    }
    // A REG_DWORD of any other size cannot be written as a number and goes out as hex(4) with its
    // exact bytes.
    if (value.type == 4 && value.data.size() == 4) {
        std::uint32_t n = 0;
        // Starts at the highest byte, undoing the order used in Value: 1F 00 00 00 becomes
        // 0000001f.
        for (int b = 3; b >= 0; --b)
            n = (n << 8) | static_cast<unsigned char>(value.data[static_cast<std::size_t>(b)]);
        std::snprintf(number, sizeof number, "dword:%08x\n", n);
        return line + number;
    }
    if (value.type == 3) {
        line += "hex:";
    } else {
        std::snprintf(number, sizeof number, "hex(%x):", value.type);
        line += number;
    }
    std::string out;
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        std::snprintf(number, sizeof number, "%02x", static_cast<unsigned char>(value.data[i]));
        line += number;
        if (i + 1 < value.data.size()) {
            line += ',';
            // Breaks come only after a comma with more bytes to follow, so the last line never
            // ends in a comma or backslash. A continuation line starts with 2 blanks and gains 3
            // characters a byte, so it is full at 25 bytes: 2 + 75 = 77.
            if (line.size() >= kWrapColumn) {
                out += line;
                out += "\\\n";
                line = "  ";
            }
        }
    }
    return out + line + '\n';
}

std::string FormatRegistryText(const RegHive& hive)
{
    std::string out = "REGEDIT4\n\n";
    for (int root = 0; root < kRootCount; ++root) {
        RegPath path;
        FormatKey(out, root, path, hive.roots[static_cast<std::size_t>(root)]);
    }
    return out;
}
