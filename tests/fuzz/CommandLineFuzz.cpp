// The command line and what it carries: the switches (arguments are the input's pieces between
// 0 bytes), the option letters, the list of start paths and the file specs matched against a
// name. Properties:
//  - parsing never goes past the arguments and the same arguments parse the same way twice;
//  - option letters set only the known option bits;
//  - a file spec matches a name (both plain ASCII) exactly when a simple reference says so.

#include <string>
#include <string_view>
#include <vector>

#include "run/CommandLine.h"
#include "FuzzSupport.h"
#include "run/SearchOptions.h"
#include "walk/Token.h"
#include "platform/CharTable.h"
#include "platform/WildcardMatch.h"

namespace {

class Recorder : public TCommandLineTarget {
public:
    void SetSearchText(const char* text) override { log += "S" + std::string(text) + '\n'; }
    void SetStartDirs(const char* text) override
    {
        log += "P" + std::string(text) + '\n';
        dirs = text;
    }
    void SetFileSpecs(const char* text) override
    {
        log += "F" + std::string(text) + '\n';
        specs = text;
    }
    void ApplyOptions(const char* letters) override
    {
        log += "O" + std::string(letters) + '\n';
        ApplyOptionLetters(letters, options);
    }
    void ReadHandedOverSearchText(long number) override { log += "L" + std::to_string(number) + '\n'; }
    void StartSearch() override { log += "X\n"; }

    std::string log;
    std::string dirs;
    std::string specs;
    std::uint32_t options = 0;
};

// '*' any run of characters, '?' one character, letters in either case; "*.*" every name.
bool ReferenceMatch(std::string_view spec, std::string_view name)
{
    if (spec == "*.*")
        return true;
    std::vector<std::vector<bool>> can(spec.size() + 1, std::vector<bool>(name.size() + 1, false));
    can[spec.size()][name.size()] = true;
    for (std::size_t i = spec.size(); i-- > 0;) {
        for (std::size_t j = name.size() + 1; j-- > 0;) {
            if (spec[i] == '*')
                can[i][j] = can[i + 1][j] || (j < name.size() && can[i][j + 1]);
            else if (j < name.size() && (spec[i] == '?' || ToUpperByte(spec[i]) == ToUpperByte(name[j])))
                can[i][j] = can[i + 1][j + 1];
        }
    }
    return can[0][0];
}

bool PlainAscii(std::string_view text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QuietMessages();
    if (size > 2000)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at; (at = bytes.find('\0', start)) != std::string::npos; start = at + 1)
        pieces.push_back(bytes.substr(start, at - start));
    pieces.push_back(bytes.substr(start));
    std::string name = pieces.back();  // the last piece is a file name for the specs
    pieces.pop_back();
    std::vector<const char*> argv;
    for (const std::string& piece : pieces)
        argv.push_back(piece.c_str());

    Recorder first;
    bool parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), first, "sfgrep", "SPFOLX");
    Recorder second;
    FUZZ_CHECK(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), second, "sfgrep", "SPFOLX") == parsed,
               bytes);
    FUZZ_CHECK(first.log == second.log, bytes);
    FUZZ_CHECK((first.options & ~kSeekOptionMask & ~(SubDirs | SuppressLineNos)) == 0, first.log);

    // The start paths and the specs split as the search run splits them.
    for (const std::string* list : {&first.dirs, &first.specs}) {
        TToken splitter(';', 0, false, 0, nullptr, true);
        splitter.SetSource(list->c_str());
        int count = 0;
        while (const char* token = splitter.getToken()) {
            if (++count > 2000)
                FuzzFailure("the list never ends", *list);
            std::string_view spec(token);
            if (!spec.empty() && PlainAscii(spec) && PlainAscii(name) && spec.size() < 64 && name.size() < 64)
                FUZZ_CHECK(WildcardMatch(spec, name) == ReferenceMatch(spec, name), std::string(spec) + " | " + name);
        }
    }
    return 0;
}
