// The settings store at the main window's pace: open its key, read ten values, close, with a
// user.reg of a few hundred values. The parsed store stays in memory; the file is only looked
// at (its size and modification time), not re-read.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"

namespace {

// Lives for one benchmark run: the constructor writes the file and points the store at it, the
// destructor undoes both. It is built before the timing loop, so none of this is measured.
class SettingsFile {
public:
    SettingsFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sifton-bench-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, which is why the pattern is a
        // modifiable string.
        folder = mkdtemp(pattern.data());
        std::filesystem::create_directories(folder + "/Marrowby");
        std::ofstream out(folder + "/Marrowby/user.reg", std::ios::binary);
        out << "REGEDIT4\n\n";
        // 20 keys of 15 values make 300 values that are never read; they stand ahead of the key
        // under test.
        for (int k = 0; k < 20; ++k) {
            out << "[HKEY_CURRENT_USER\\Software\\Marrowby\\Other" << k << "]\n";
            for (int v = 0; v < 15; ++v)
                out << "\"Value" << v << "\"=\"some text of a typical length " << v << "\"\n";
            out << "\n";
        }
        out << "[HKEY_CURRENT_USER\\Software\\Marrowby\\Sifton]\n\"Options\"=dword:0000002a\n"
               "\"FileVersion\"=\"0.1.0\"\n\"SFExeDir\"=\"/usr/local/bin\"\n"
               "\"StartDirs\"=hex(7):2f,68,6f,6d,65,00,2f,74,6d,70,00,00\n"
               "\"FileSpec\"=hex(7):2a,2e,74,78,74,00,00\n\"SearchString\"=hex(7):66,6f,6f,00,00\n"
               "\"Default Text Editor\"=dword:00000001\n\"DfltEditorPath\"=\"/usr/bin/editor\"\n"
               "\"Alternate Editor\"=\"Editor\"\n\"WindowPlacement\"=hex:2c";
        // The first byte is already written, so 43 more make the 44 that the placement buffer in
        // ReadTenValues holds.
        for (int b = 1; b < 44; ++b)
            out << ",00";
        out << "\n";
        // The buffered text must be on disk before the store is pointed at the file.
        out.close();
        UseRegistryFiles(folder + "/Marrowby/user.reg", folder + "/system.reg");
    }
    ~SettingsFile()
    {
        // The store lets go of these paths before the folder that holds them is deleted.
        UseRegistryFiles("", "");
        std::filesystem::remove_all(folder);
    }

private:
    std::string folder;
};

void ReadTenValues(benchmark::State& state)
{
    SettingsFile settings;
    char text[8192];
    std::uint8_t placement[44];
    for (auto _ : state) {
        // The reads below name no key of their own, so they must stay between this open and the
        // Close. Both are inside the loop and are timed.
        TSettingsKey key("Sifton", true);
        benchmark::DoNotOptimize(GetRegLong("Options", 0));
        benchmark::DoNotOptimize(GetRegShort("Default Text Editor", 1));
        GetRegValueText("FileVersion", text, 260, "", nullptr);
        GetRegValueText("SFExeDir", text, 260, "", nullptr);
        GetRegValueText("StartDirs", text, sizeof text, "", nullptr, REG_MULTI_SZ);
        GetRegValueText("FileSpec", text, sizeof text, "", nullptr, REG_MULTI_SZ);
        GetRegValueText("SearchString", text, sizeof text, "", nullptr, REG_MULTI_SZ);
        GetRegValueText("DfltEditorPath", text, 260, "", nullptr);
        GetRegValueText("Alternate Editor", text, 260, "", nullptr);
        GetRegValueBinary("WindowPlacement", placement, sizeof placement, nullptr);
        key.Close();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(ReadTenValues)->Unit(benchmark::kMicrosecond);

// For comparison: writing ten values and saving the file (lock, re-read, write, flush, rename).
void WriteTenValuesAndSave(benchmark::State& state)
{
    SettingsFile settings;
    // Carried across iterations so that each counter gets a new number every time: Counter3 is set
    // to 3, then 4, then 5.
    std::int32_t round = 0;
    for (auto _ : state) {
        TSettingsKey key("Sifton", false);
        for (int i = 0; i < 10; ++i)
            SetRegLong(("Counter" + std::to_string(i)).c_str(), round + i);
        key.Close();
        ++round;
    }
}
BENCHMARK(WriteTenValuesAndSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
