// The editor library opening and saving a large file, against its peers measured in the same run:
//  - Ed_FindString on a 50 MB, 1,000,000-line text file at line 900,000 (read, decode, show,
//    go to the line, find the match) against QPlainTextEdit::setPlainText of the same text;
//  - saving that document against write(2) + fsync of the same bytes;
//  - typing in the middle of that document in the editor's window: the time from each key
//    click until the events it caused (the edit, the status line, the repaint) are processed.
// The library is loaded from the build folder with dlopen, as the program loads it.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "EditorContract.h"

namespace {

constexpr int kLines = 1000000;
constexpr int kTargetLine = 900000;

std::string folder;
std::string fileBytes;
QString fileText;
TEd_FindString findString = nullptr;

std::string MakeFolder()
{
    std::string pattern = std::string(SIFTON_BUILD_DIR) + "/editor-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// 50 MB in 1,000,000 lines of 50 bytes; line 900,000 holds the one "needle".
void MakeCorpus()
{
    fileBytes.reserve(static_cast<std::size_t>(kLines) * 50);
    char line[64];
    for (int i = 1; i <= kLines; ++i) {
        std::snprintf(line, sizeof line, "%07d %s %s\r\n", i, i == kTargetLine ? "needle" : "plain ",
                      "the quick brown fox jumps over the d");
        fileBytes += line;
    }
    fileText = QString::fromLatin1(fileBytes.data(), static_cast<qsizetype>(fileBytes.size()));
    fileText.replace("\r\n", "\n");
    WriteFile(folder + "/a.txt", fileBytes);
    WriteFile(folder + "/b.txt", fileBytes);
}

QWidget* EditorWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "frmEdit")
            return widget;
    return nullptr;
}

void PlainTextWidgetTakesTheText(benchmark::State& state)
{
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.resize(640, 480);
        edit.show();
        edit.setPlainText(fileText);
        QApplication::processEvents();
        state.PauseTiming();
        edit.clear();
        state.ResumeTiming();
    }
}

void EdFindStringAtLine900000(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        // Two copies of the file, so that every call reads one anew.
        const std::string path = folder + (round++ % 2 ? "/b.txt" : "/a.txt");
        findString(path.c_str(), "needle", kTargetLine, 0, 0, 8, 6);
        QApplication::processEvents();
    }
    auto* edit = EditorWindow()->findChild<QPlainTextEdit*>("RichEdit");
    if (edit->textCursor().selectedText() != "needle" || edit->textCursor().blockNumber() != kTargetLine - 1)
        state.SkipWithError("the match is not selected");
}

void WriteAndFsync(benchmark::State& state)
{
    const std::string path = folder + "/plain-copy.txt";
    for (auto _ : state) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (std::size_t done = 0; done < fileBytes.size();) {
            ssize_t n = write(fd, fileBytes.data() + done, fileBytes.size() - done);
            if (n <= 0)
                std::abort();
            done += static_cast<std::size_t>(n);
        }
        fsync(fd);
        close(fd);
    }
}

void EditorSavesTheDocument(benchmark::State& state)
{
    QWidget* window = EditorWindow();
    auto* edit = window->findChild<QPlainTextEdit*>("RichEdit");
    QAction* save = window->findChild<QAction*>("FileSave");
    for (auto _ : state) {
        state.PauseTiming();
        QTextCursor cursor = edit->textCursor();
        cursor.insertText("x");
        cursor.deletePreviousChar();
        state.ResumeTiming();
        save->trigger();
    }
}

// 200 keys at the middle of the document: letters, with a Backspace after every 19 and an Enter
// after every 49. Times of every key in milliseconds, kept for the summary.
constexpr int kKeystrokes = 200;
std::vector<double> keystrokeTimes;

void TypingInTheMiddle(benchmark::State& state)
{
    auto* edit = EditorWindow()->findChild<QPlainTextEdit*>("RichEdit");
    QTextCursor cursor(edit->document()->findBlockByNumber(kLines / 2));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 20);
    edit->setTextCursor(cursor);
    edit->centerCursor();
    QApplication::processEvents();
    for (auto _ : state) {
        keystrokeTimes.clear();
        for (int i = 1; i <= kKeystrokes; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (i % 50 == 0)
                QTest::keyClick(edit, Qt::Key_Return);
            else if (i % 20 == 0)
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::keyClick(edit, static_cast<char>('a' + i % 26));
            QApplication::processEvents();
            keystrokeTimes.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    if (edit->textCursor().blockNumber() != kLines / 2 + kKeystrokes / 50)
        state.SkipWithError("the keys did not reach the document");
}

// Keeps the real time of each benchmark to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    folder = MakeFolder();
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    MakeCorpus();

    const std::string library = std::string(SIFTON_BUILD_DIR) + "/" + kEditorLibraryName;
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "cannot load %s: %s\n", library.c_str(), dlerror());
        return 2;
    }
    QMainWindow host;
    auto init = reinterpret_cast<TEd_Init>(dlsym(handle, "Ed_Init"));
    auto unInit = reinterpret_cast<TEd_UnInit>(dlsym(handle, "Ed_UnInit"));
    findString = reinterpret_cast<TEd_FindString>(dlsym(handle, "Ed_FindString"));
    init(&application, nullptr);

    benchmark::RegisterBenchmark("PlainTextWidgetTakesTheText", PlainTextWidgetTakesTheText)
        ->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("EdFindStringAtLine900000", EdFindStringAtLine900000)
        ->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("WriteAndFsync", WriteAndFsync)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("EditorSavesTheDocument", EditorSavesTheDocument)
        ->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("TypingInTheMiddle", TypingInTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(1);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto ratio = [&](const char* a, const char* b) {
        return reporter.times.count(a) && reporter.times.count(b) ? reporter.times[a] / reporter.times[b] : 0.0;
    };
    std::printf("\nEd_FindString / setPlainText: %.2f (goal <= 2)\n",
                ratio("EdFindStringAtLine900000", "PlainTextWidgetTakesTheText"));
    std::printf("editor save / write+fsync:    %.2f (goal <= 2)\n", ratio("EditorSavesTheDocument", "WriteAndFsync"));
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average:                 %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    if (!keystrokeTimes.empty()) {
        std::vector<double> sorted = keystrokeTimes;
        std::sort(sorted.begin(), sorted.end());
        std::printf("typing in the middle:         median %.1f ms, worst %.1f ms per key (%zu keys)\n",
                    sorted[sorted.size() / 2], sorted.back(), sorted.size());
    }

    unInit(true);
    dlclose(handle);
    std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
