// The registry file's text form. Properties:
//  - any text that reads without complaint is written out in a form that reads back to the
//    same keys and values (writing that again gives the same text);
//  - keys and values built from the input (any value bytes and type numbers) are written and
//    read back exactly.

#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/registry/RegistryText.h"
#include "platform/registry/RegistryTree.h"

namespace {

bool SameKey(const RegKey& a, const RegKey& b)
{
    if (a.values.size() != b.values.size() || a.children.size() != b.children.size())
        return false;
    for (const RegValue& value : a.values) {
        const RegValue* other = b.FindValue(value.name);
        if (!other || other->name != value.name || other->type != value.type || other->data != value.data)
            return false;
    }
    for (const auto& [name, child] : a.children) {
        const RegKey* other = b.Find(name);
        if (!other || other->name != child->name || !SameKey(*child, *other))
            return false;
    }
    return true;
}

bool SameHive(const RegHive& a, const RegHive& b)
{
    for (int root = 0; root < kRootCount; ++root)
        if (!SameKey(a.roots[root], b.roots[root]))
            return false;
    return true;
}

// A name of printable characters without backslashes (what a key's name may hold in the text),
// at least one long.
std::string Name(FuzzInput& input)
{
    std::string name;
    for (std::uint8_t length = input.Byte() % 8 + 1; length > 0; --length) {
        char c = static_cast<char>(0x20 + input.Byte() % 0x5F);
        name += c == '\\' ? '_' : c;
    }
    return name;
}

void CheckReadBack(const RegHive& hive, std::string_view origin)
{
    std::string written = FormatRegistryText(hive);
    RegHive again;
    RegTextError error;
    if (!ParseRegistryText(written, again, error))
        FuzzFailure("written text does not read back", written + "\n" + error.what + "\n" + std::string(origin));
    FUZZ_CHECK(SameHive(hive, again), written);
    FUZZ_CHECK(FormatRegistryText(again) == written, written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QuietMessages();
    FuzzInput input(data, size);
    if (input.Byte() & 1) {
        std::string_view text = input.Rest();
        RegHive hive;
        RegTextError error;
        if (ParseRegistryText(text, hive, error))
            CheckReadBack(hive, text);
        return 0;
    }
    RegHive hive;
    while (!input.Rest().empty()) {
        int root = input.Byte() % kRootCount;
        RegPath path;
        for (int depth = input.Byte() % 3 + 1; depth > 0; --depth)
            path.push_back(Name(input));
        RegKey& key = hive.Create(root, path);
        std::uint8_t kind = input.Byte();
        std::string valueName = (kind & 0x80) ? std::string() : Name(input);
        static const std::uint32_t types[] = {1, 2, 3, 4, 7, 0, 11, 0x12345};
        std::uint32_t type = types[kind & 7];
        std::string bytes(input.Until('\xFE'));
        if (bytes.size() > 600)
            bytes.resize(600);
        key.SetValue(valueName, type, bytes);
    }
    CheckReadBack(hive, "built from the input");
    return 0;
}
