// The output list under a flood of results: the main window (offscreen) searches a generated tree
// that yields 1,000,000 match entries, its fields filled and its Start button clicked as a user
// does, against sfgrep for the same search writing into a pipe, in the same run of this program.
// The window keeps its settings in a temporary folder. Reports:
//   - wall time of the list's run and of sfgrep's (medians), and their ratio;
//   - memory held by the list after the run, against the entries' text bytes + 32 per entry;
//   - painting one screen of rows at the end of the list, and jumping to row 500,000 and
//     painting there (medians of 100).
//
//   build-bench/OutputListBench [RUNS]     (the tree is cached in /tmp/sifton-outlist-tree)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <time.h>
#include <utility>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>

#include "main/MainForm.h"
#include "outlist/OutputListModel.h"
#include "outlist/OutputListView.h"
#include "platform/MessagePresenter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 1000;
constexpr int kMatchesPerFile = 1000;
const char kTree[] = "/tmp/sifton-outlist-tree";

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// 1000 files of 2000 lines each; every other line holds the search text once.
void MakeTree()
{
    std::string done = std::string(kTree) + "/.complete";
    if (access(done.c_str(), F_OK) == 0)
        return;
    std::filesystem::create_directories(kTree);
    for (int f = 0; f < kFiles; ++f) {
        std::string text;
        for (int i = 0; i < kMatchesPerFile; ++i) {
            text += "    value = compute(value, " + std::to_string(i) + "); // a line without it\n";
            text += "    if (value > limit) return needle_" + std::to_string(f) + "(value, limit);\n";
        }
        char name[64];
        std::snprintf(name, sizeof name, "/dir%02d/file%04d.txt", f / 100, f);
        std::string path = std::string(kTree) + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    std::fclose(std::fopen(done.c_str(), "wb"));
}

// sfgrep for the same search, its standard output read from a pipe and thrown away.
double CpuSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}

double TimeSfgrep(const std::string& sfgrep, long& bytes, double& cpu)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::exit(1);
    auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execl(sfgrep.c_str(), "sfgrep", "-S", "needle", "-P", kTree, "-F", "*.txt", "-O", "C", nullptr);
        _exit(127);
    }
    close(pipeFds[1]);
    static char buffer[1 << 16];
    bytes = 0;
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        bytes += n;
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    cpu = CpuSeconds(usage);
    return Seconds(start);
}

// Resident memory of the process.
std::size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Medians of the wall time and of the processor time of `step` (on a busy machine the second
// tells what the step costs).
template <typename Step>
std::pair<double, double> MedianMilliseconds(int times, Step step)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < times; ++i) {
        auto start = Clock::now();
        double cpuStart = ThreadCpuMilliseconds();
        step(i);
        cpu.push_back(ThreadCpuMilliseconds() - cpuStart);
        wall.push_back(Seconds(start) * 1000);
    }
    return {Median(wall), Median(cpu)};
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    SetMessagePresenter([](const MessageRequest& m) {
        std::fprintf(stderr, "message: %s\n", m.text.c_str());
        return DefaultAnswer(m.style);
    });
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string sfgrep = std::filesystem::path(argv[0]).parent_path() / "sfgrep";

    MakeTree();

    // The window's settings, Lemmy socket and lock stay in a folder of this run.
    char settingsDir[] = "/tmp/sifton-outlist-settings-XXXXXX";
    if (!mkdtemp(settingsDir))
        return 1;
    setenv("XDG_CONFIG_HOME", settingsDir, 1);
    setenv("XDG_RUNTIME_DIR", settingsDir, 1);

    TMainFrm window({});
    window.resize(900, 700);
    window.show();
    QApplication::processEvents();
    window.cboSearchString->setEditText(QStringLiteral("needle"));
    window.cboFileSpec->setEditText(QStringLiteral("*.txt"));
    window.cboStartDirs->setEditText(QString::fromUtf8(kTree));
    window.chSubDirs->setChecked(true);
    auto* searchButton = window.findChild<QToolButton*>("btnSearch");
    TOutputListView& view = *window.LineList;
    const TOutputListModel& model = *window.listModel;

    std::vector<double> listTimes, sfgrepTimes, listCpu, sfgrepCpu;
    long pipeBytes = 0;
    std::size_t residentBefore = 0, residentAfter = 0;
    for (int i = 0; i < runs; ++i) {
        double cpu = 0;
        sfgrepTimes.push_back(TimeSfgrep(sfgrep, pipeBytes, cpu));
        sfgrepCpu.push_back(cpu);
        // The previous run's entries go before the memory is measured (a run empties the list first).
        window.listModel->ClearEntries();
        malloc_trim(0);
        residentBefore = ResidentBytes();
        rusage usageBefore{}, usageAfter{};
        getrusage(RUSAGE_SELF, &usageBefore);
        auto began = Clock::now();
        double cpuStart = ProcessCpuSeconds();
        searchButton->click();  // returns when the run has ended
        QApplication::processEvents();
        listTimes.push_back(Seconds(began));
        listCpu.push_back(ProcessCpuSeconds() - cpuStart);
        residentAfter = ResidentBytes();
        getrusage(RUSAGE_SELF, &usageAfter);
        // Each run on its own line: on a busy machine the wall times wander from run to run.
        // Context switches tell waiting (voluntary) from sharing the processor (involuntary).
        std::printf("run %d: window %.3f s (processor %.3f s, context switches %ld voluntary, %ld involuntary),"
                    " sfgrep %.3f s (processor %.3f s)\n",
                    i + 1, listTimes.back(), listCpu.back(), usageAfter.ru_nvcsw - usageBefore.ru_nvcsw,
                    usageAfter.ru_nivcsw - usageBefore.ru_nivcsw, sfgrepTimes.back(), sfgrepCpu.back());
    }

    const TOutputArena& entries = model.Entries();
    std::size_t matchEntries = 0;
    for (std::size_t i = 0; i < entries.Size(); ++i)
        matchEntries += entries.Kind(i) == ekMatch;
    double budget = static_cast<double>(entries.TextBytes()) + 32.0 * static_cast<double>(entries.Size());

    view.ScrollToEnd();
    QApplication::processEvents();
    auto paintEnd = MedianMilliseconds(100, [&](int) { view.viewport()->repaint(); });
    int end = view.TopIndex();
    auto jump = MedianMilliseconds(100, [&](int i) {
        view.SetTopIndex(i % 2 == 0 ? 500000 : end);
        view.viewport()->repaint();
    });

    double listTime = Median(listTimes), sfgrepTime = Median(sfgrepTimes);
    std::printf("tree: %d files, %zu match entries, %zu entries in the list (%d runs)\n", kFiles, matchEntries,
                entries.Size(), runs);
    std::printf("wall time: list %.3f s, sfgrep into a pipe %.3f s (%ld bytes): ratio %.2fx (goal <= 1.5x)\n",
                listTime, sfgrepTime, pipeBytes, listTime / sfgrepTime);
    std::printf("processor time: list %.3f s, sfgrep %.3f s: ratio %.2fx\n", Median(listCpu), Median(sfgrepCpu),
                Median(listCpu) / Median(sfgrepCpu));
    std::printf("memory: text %.1f MB; arena holds %.1f MB, resident memory grew by %.1f MB; budget text + 32 B/entry %.1f MB"
                " -> %.1f B/entry beyond the text (arena)\n",
                entries.TextBytes() / 1e6, entries.BytesHeld() / 1e6, (double(residentAfter) - double(residentBefore)) / 1e6,
                budget / 1e6,
                double(entries.BytesHeld() - entries.TextBytes()) / double(entries.Size()));
    std::printf("paint one screen at the end: %.3f ms (processor %.3f ms); jump to row 500,000 and paint: %.3f ms"
                " (processor %.3f ms); medians of 100, goal <= 5 ms\n",
                paintEnd.first, paintEnd.second, jump.first, jump.second);
    return 0;
}
