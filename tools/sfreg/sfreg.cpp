// sfreg: looks into and changes the settings store without an editor.
//
//   sfreg show KEY                   the key's section line and value lines, as the store writes them
//   sfreg set KEY NAME TYPE DATA...  TYPE sz, expand_sz, dword (decimal, or hex with 0x),
//                                    binary (hex bytes such as 01,ff,7a) or multi_sz (each
//                                    further argument one string; none gives the empty list)
//   sfreg delete KEY [NAME]          the key with everything below it, or one value
//
// KEY is a full path beginning with a root name (HKEY_CURRENT_USER\Software\Marrowby\Sifton);
// an empty NAME is the key's default value. Exit status 0 on success, 1 when the key or value
// does not exist, 2 on any other failure, with the message on standard error.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "settings/RegAcces.h"
#include "settings/RegAccesReport.h"
#include "settings/SettingsKey.h"
#include "platform/MessagePresenter.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryText.h"

namespace {

// These values serve both as exit statuses and as results inside the program. kOk has to stay 0:
// callers write `if (int status = OpenStatus(...))` and take any other value as a reason to stop.
enum Exit { kOk = 0, kNotFound = 1, kFailed = 2 };

const char kUsage[] =
    "usage: sfreg show KEY\n"
    "       sfreg set KEY NAME sz|expand_sz|dword|binary|multi_sz DATA...\n"
    "       sfreg delete KEY [NAME]\n";

// Returns kFailed itself, so that a caller can print its message and leave in one statement.
int Fail(const char* text, const char* detail = "")
{
    std::fprintf(stderr, "sfreg: %s%s\n", text, detail);
    return kFailed;
}

int NotFound(const char* what, const std::string& name)
{
    std::fprintf(stderr, "sfreg: no such %s \"%s\"\n", what, name.c_str());
    return kNotFound;
}

// KEY split into the layer's root index and the path below the root.
struct KeyName {
    // `index` goes to TSettingsKey and `root` to RegDeleteKey; ParseKey derives one from the
    // other, so both name the same root.
    int index = -1;
    HKEY root = nullptr;
    std::string path;
};

// Splits at the first backslash: HKEY_CURRENT_USER\Software\Sifton gives the root
// HKEY_CURRENT_USER and the path Software\Sifton. Without a backslash the whole text is the root
// name and the path is empty. An unknown root returns false and leaves `key` untouched.
bool ParseKey(const std::string& text, KeyName& key)
{
    std::size_t slash = text.find('\\');
    int root = RegRootByName(std::string_view(text).substr(0, slash));
    if (root < 0)
        return false;
    key.root = RootKey(root);
    key.index = RootKeyIndex(key.root);
    key.path = slash == std::string::npos ? std::string() : text.substr(slash + 1);
    return true;
}

TSettingsKey OpenKey(const KeyName& key, bool readOnly)
{
    return TSettingsKey(key.index, key.path.c_str(), readOnly, true);
}

// How opening the key went: kOk, kNotFound or kFailed.
int OpenStatus(const TSettingsKey& open)
{
    // Tested before IsOpen(), so that a missing key is told apart from one that exists but cannot
    // be opened.
    if (open.OpenCode() == ERROR_FILE_NOT_FOUND)
        return kNotFound;
    return open.IsOpen() ? kOk : kFailed;
}

// Closes the key, which saves what was written through it.
int Close(TSettingsKey& open)
{
    // Since closing does the saving, its result decides whether a command that wrote something has
    // succeeded.
    return open.Close() == ERROR_SUCCESS ? kOk : kFailed;
}

// Collects the whole text first and prints it after the last value, so a failure halfway puts no
// partial key on standard output.
int Show(const KeyName& key, const std::string& text)
{
    TSettingsKey open = OpenKey(key, true);
    if (int status = OpenStatus(open))
        return status == kNotFound ? NotFound("key", text) : status;
    std::string out = "[" + RegKeyFullName(open.Handle()) + "]\n";
    for (std::uint32_t index = 0;; ++index) {
        std::uint32_t nameSize = 0;
        std::uint32_t size = 0;
        std::vector<char> name(256);
        std::vector<std::uint8_t> data(256);
        long code;
        RegValue value;
        do {
            // The call takes the buffer sizes in these two variables and hands the real lengths
            // back in them, so they are set anew before each try.
            nameSize = static_cast<std::uint32_t>(name.size());
            size = static_cast<std::uint32_t>(data.size());
            code = RegEnumValue(open.Handle(), index, name.data(), &nameSize, nullptr, &value.type, data.data(), &size);
            // The code does not tell which buffer was too short, so both grow. If the call reports
            // 1000 bytes of data, `data` goes from 256 to max(512, 1000) = 1000 and `name` to 512;
            // then the same index is read again.
            if (code == ERROR_MORE_DATA) {
                name.resize(name.size() * 2);
                data.resize(std::max<std::size_t>(data.size() * 2, size));
            }
        } while (code == ERROR_MORE_DATA);
        if (code == ERROR_NO_MORE_ITEMS)
            break;
        if (code != ERROR_SUCCESS) {
            ReportQueryError(code, "sfreg", "");
            Close(open);
            return kFailed;
        }
        // Copied by length, not up to a 0 byte, because binary and multi-string data contain 0
        // bytes of their own.
        value.name.assign(name.data(), nameSize);
        value.data.assign(reinterpret_cast<const char*>(data.data()), size);
        out += FormatValueLines(value);
    }
    std::fputs(out.c_str(), stdout);
    return Close(open);
}

// Decimal input may be signed or unsigned: -1 and 4294967295 both end as the bits 0xFFFFFFFF,
// while 4294967296 is refused.
bool ParseDword(const char* text, std::int32_t& value)
{
    // strtoll and strtoull set errno on overflow but never clear it, so an older error would
    // otherwise be taken for one of theirs.
    errno = 0;
    char* end = nullptr;
    long long number;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        number = static_cast<long long>(std::strtoull(text + 2, &end, 16));
    else
        number = std::strtoll(text, &end, 10);
    if (errno || !end || end == text || *end || number < INT32_MIN || number > UINT32_MAX)
        return false;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
    return true;
}

// Checks and converts the data completely before it opens the key, because opening for writing can
// create the key and a mistyped argument must not leave one behind.
int Set(const KeyName& key, const char* name, const std::string& type, int count, char** data)
{
    std::int32_t number = 0;
    std::string bytes;
    bool one = count == 1;
    if (type == "sz" || type == "expand_sz") {
        if (!one)
            return Fail("a string takes exactly one DATA argument");
    } else if (type == "dword") {
        if (!one || !ParseDword(data[0], number))
            return Fail("a dword takes one decimal number, or a hex number starting with 0x");
    } else if (type == "binary") {
        if (!one || ParseHexBytes(data[0], bytes) != HexBytesError::None)
            return Fail("binary data are hex bytes separated by commas, such as 01,ff,7a");
    } else if (type == "multi_sz") {
        for (int i = 0; i < count; ++i) {
            // Its lone 0 byte would read as the end of the list and hide the strings after it.
            if (!*data[i])
                return Fail("an empty string cannot be part of a multi-string list");
            bytes += data[i];
            bytes += '\0';
        }
        // SetRegMultiString gets no length and depends on the closing 0 bytes. The strings a and b
        // become a 0 b 0 0 0; with no strings the two 0 bytes alone are the empty list.
        bytes += std::string(2, '\0');
    } else {
        return Fail("unknown TYPE ", type.c_str());
    }
    TSettingsKey open = OpenKey(key, false);
    if (int status = OpenStatus(open))
        return status;
    // The setters take no key and write to the one `open` holds, so it must stay open until they
    // are done. Unknown types were refused above, which leaves multi_sz for the last branch. The
    // expand_sz length counts the closing 0 byte: "abc" passes 4.
    long code;
    if (type == "sz")
        code = SetRegString(name, data[0]);
    else if (type == "expand_sz")
        code = SetRegTyped(name, REG_EXPAND_SZ, data[0], static_cast<std::uint32_t>(std::strlen(data[0]) + 1));
    else if (type == "dword")
        code = SetRegLong(name, number);
    else if (type == "binary")
        code = SetRegBinary(name, bytes.data(), static_cast<int>(bytes.size()));
    else
        code = SetRegMultiString(name, bytes.data());
    // Closed before `code` is looked at, so the key is released after a failed write too; success
    // needs both the write and the save.
    int status = Close(open);
    return code == ERROR_SUCCESS ? status : kFailed;
}

int DeleteKey(const KeyName& key, const std::string& text)
{
    // Works from the root handle and the path, without opening the key first as the other commands
    // do.
    long code = RegDeleteKey(key.root, key.path.c_str());
    if (code == ERROR_FILE_NOT_FOUND)
        return NotFound("key", text);
    if (code != ERROR_SUCCESS) {
        RegErrorBox("RegDeleteKey", "Error code %ld returned by API call %s() while trying to delete %s \"%s\"", code,
                    "RegDeleteKey", "key", text.c_str());
        return kFailed;
    }
    return kOk;
}

int DeleteValue(const KeyName& key, const std::string& text, const char* name)
{
    // Looks for the key read-only first, since opening it for writing could create it just to find
    // no value in it. This temporary key is gone before the next one is opened.
    if (int status = OpenStatus(OpenKey(key, true)))
        return status == kNotFound ? NotFound("key", text) : status;
    TSettingsKey open = OpenKey(key, false);
    if (int status = OpenStatus(open))
        return status;
    long code = RegDeleteValue(open.Handle(), name);
    if (code == ERROR_FILE_NOT_FOUND) {
        Close(open);
        return NotFound("value", RegValueLabel(name));
    }
    if (code != ERROR_SUCCESS) {
        RegErrorBox("RegDeleteValue", "Error code %ld returned by API call %s() for value \"%s\"", code,
                    "RegDeleteValue", RegValueLabel(name));
        Close(open);
        return kFailed;
    }
    return Close(open);
}

}  // namespace

int main(int argc, char** argv)
{
    // Installed before any settings call, so that their messages go to standard error and get the
    // default answer instead of waiting for a user.
    SetMessagePresenter([](const MessageRequest& request) {
        std::fprintf(stderr, "sfreg: %s\n", request.text.c_str());
        return DefaultAnswer(request.style);
    });
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return kFailed;
    }
    std::string command = argv[1];
    std::string keyText = argv[2];
    KeyName key;
    if (!ParseKey(keyText, key))
        return Fail("KEY must begin with HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS or HKEY_CLASSES_ROOT: ",
                    keyText.c_str());
    if (command == "show" && argc == 3)
        return Show(key, keyText);
    // Everything after TYPE is data: `set KEY NAME multi_sz` has argc 5 and passes a count of 0,
    // `set KEY NAME dword 7` has argc 6 and passes 1.
    if (command == "set" && argc >= 5)
        return Set(key, argv[3], argv[4], argc - 5, argv + 5);
    if (command == "delete" && argc == 3)
        return DeleteKey(key, keyText);
    if (command == "delete" && argc == 4)
        return DeleteValue(key, keyText, argv[3]);
    // Reached by an unknown command and by a known one with the wrong number of arguments.
    std::fputs(kUsage, stderr);
    return kFailed;
}
