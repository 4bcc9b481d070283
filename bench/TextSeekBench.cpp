// Throughput of the text seek over a 64 MB generated text file held in the page cache,
// next to a bare memchr newline count over the same file (the practical limit).
//
//   build-bench/TextSeekBench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "search/GrepTextSeek.h"
#include "text/TextFormat.h"

namespace {

// 67,108,864 bytes. The generator stops at the first word that reaches this, so the file can be a
// few bytes longer.
constexpr std::size_t kFileSize = 64u << 20;

// The lambda runs on the first call only; later calls return the same path. The file stays in
// place afterwards, so later runs skip the generation.
const std::string& CorpusPath()
{
    static const std::string path = [] {
        std::string p = "/tmp/sifton-bench-64mb.txt";
        // A readable file is taken as it is. After a change to the words, the seed or the size,
        // delete it, or the old text is measured.
        if (access(p.c_str(), R_OK) == 0)
            return p;
        static const char* words[] = {"the", "search", "engine", "reads", "every", "line", "of", "text",
                                      "and", "marks", "each", "match", "with", "two", "bytes", "before",
                                      "after", "file", "format", "word", "system", "value", "buffer"};
        // The fixed seed gives the same text on every run, so results stay comparable.
        std::mt19937 random(42);
        std::string text;
        // The last pass can overshoot by at most 15 bytes (the rare word, a six-letter word and a
        // separator), so the string never has to grow.
        text.reserve(kFileSize + 200);
        std::size_t lineLength = 0;
        while (text.size() < kFileSize) {
            if (random() % 4000 == 0)
                text += "zyzzyva ";  // the rare word
            text += words[random() % (sizeof words / sizeof *words)];
            // Every word counts as 6, whatever its length. The limit is drawn anew for each word
            // between 40 and 99, so a line has 7 (42 > 40) to 17 (102 > 99) words.
            lineLength += 6;
            if (lineLength > 40 + random() % 60) {
                text += '\n';
                lineLength = 0;
            } else {
                text += ' ';
            }
        }
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

class CountingSeek : public TGrepTextSeek {
public:
    bool ReportLine(const TSeekReport& report) override
    {
        lines += report.matchCount > 0;
        // The entry's text, as a search run builds it.
        text.clear();
        // Clearing keeps the capacity, so after the first few lines this mostly measures the
        // building of the text and not allocation.
        AppendReportText(report, text);
        return true;
    }
    int FormatSummary(char*, int) override { return 0; }
    void ShowProgress(int) override {}
    long lines = 0;
    std::string text;
};

void SearchFile(benchmark::State& state, const char* word, std::uint32_t options)
{
    const std::string& path = CorpusPath();
    CountingSeek seek;
    seek.options = options;
    seek.SetSearchString(word);
    for (auto _ : state) {
        // Each pass opens the file again, and the descriptor and format must both be in the seek
        // before Search runs. The opening is therefore part of the measured time.
        seek.format = OpenAndAscertainFormat(path.c_str(), nullptr, 0, &seek.fd, 0);
        benchmark::DoNotOptimize(seek.Search(path.c_str(), nullptr, KeepOptions));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(kFileSize) * state.iterations());
    state.counters["matches"] = seek.fileMatches;
}

void BareNewlineCount(benchmark::State& state)
{
    const std::string& path = CorpusPath();
    std::vector<char> buffer(128 * 1024);
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY);
        long lines = 0;
        ssize_t n;
        // Ends on 0 at the end of the file and on -1 for an error.
        while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
            const char* p = buffer.data();
            const char* end = p + n;
            // After a line feed in the last byte, p equals end and memchr gets length 0, which
            // yields null and ends the loop.
            while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p)))) {
                ++lines;
                ++p;
            }
        }
        close(fd);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(kFileSize) * state.iterations());
}

}  // namespace

BENCHMARK(BareNewlineCount)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchFile, rare_plain, "zyzzyva", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchFile, rare_ignore_case, "ZYZZYVA", IgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchFile, common_plain, "the", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchFile, common_ignore_case, "THE", IgnoreCase)->Unit(benchmark::kMillisecond);
// The z+ takes both middle letters of "zyzzyva", so this looks for the same rare word as
// rare_plain, through a pattern.
BENCHMARK_CAPTURE(SearchFile, rare_regex, "zyz+yva", RegExpr)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
