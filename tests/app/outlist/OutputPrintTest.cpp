// Printing the output list, to a PDF file: pages, bands, headings and page numbers as a PDF
// reader gives them back, and the printout's own colours.

#include <QFontDatabase>
#include <QImage>
#include <QPrinter>
#include <QProcess>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/OutputHeader.h"
#include "outlist/OutputPrint.h"
#include "TempDir.h"
#include "VectorEntries.h"

namespace {

std::string RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "(" + program.toStdString() + " failed: " + process.readAllStandardError().toStdString() + ")";
    return process.readAllStandardOutput().toStdString();
}

// The text of one page of a PDF file as laid out, a line per line of text, blanks between
// words cut to one.
std::vector<std::string> PageLines(const std::string& pdf, int page)
{
    const QString number = QString::number(page);
    std::string text =
        RunTool("pdftotext", {"-layout", "-f", number, "-l", number, QString::fromStdString(pdf), "-"});
    std::vector<std::string> lines;
    std::string line;
    for (char c : text + "\n") {
        if (c == '\n') {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else if (c == ' ' || c == '\f') {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += c;
        }
        if (c == '\n' && !lines.empty() && lines.back().back() == ' ')
            lines.back().pop_back();
    }
    return lines;
}

int PdfPages(const std::string& pdf)
{
    std::string info = RunTool("pdfinfo", {QString::fromStdString(pdf)});
    std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

class OutputPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QProcess::execute("pdftotext", {"-v"}) < 0)
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A4));
        appearance.font = QFont("DejaVu Sans", 10);
        style = MakePaintStyle(appearance, QPalette());
        job.title = OutputTitle("hit", "13/12/2026 17:05:09");
        job.optionsLine = OptionsLine(0);
        job.maxLineNo = 200;
    }

    // Bands per page as the printout counts them: the page height in bands of 1.4 lines, less 4.
    int BandsPerPage() const
    {
        const int h = static_cast<int>(std::lround(10.0 * printer.logicalDpiY() / 72.0) * 1.4);
        return printer.height() / h - 4;
    }

    TempDir dir;
    std::string pdf = dir / "list.pdf";
    QPrinter printer;
    TListAppearance appearance;
    TEntryPaintStyle style;
    TPrintJob job;
};

}  // namespace

TEST_F(OutputPrint, EntriesFillTheBandsOfEachPageUnderTheHeadings)
{
    VectorEntries entries;
    for (int i = 1; i <= 200; ++i)
        entries.Add("\x02line " + std::to_string(i) + " has a \x03hit\x04", TSFListData{i, 0, 8});
    const int n = BandsPerPage();
    ASSERT_GT(n, 10);
    // The first page holds entries in bands 4 to n, the others in bands 3 to n.
    const int firstPage = n - 3, laterPage = n - 2;
    const int pages = 1 + (200 - firstPage + laterPage - 1) / laterPage;
    ASSERT_GE(pages, 3);

    EXPECT_EQ(PrintOutputPages(printer, entries, style, job), pages);
    EXPECT_EQ(PdfPages(pdf), pages);

    std::vector<std::string> page1 = PageLines(pdf, 1);
    ASSERT_GE(page1.size(), 4u);
    EXPECT_EQ(page1[0], job.title);
    EXPECT_EQ(page1[1], "(Options: CaseSensitive Y, WholeWord N, FilenameOnly N, Wildcards N)");
    EXPECT_EQ(page1[2], "1 line 1 has a hit");
    const std::string last = std::to_string(firstPage);
    EXPECT_EQ(page1[firstPage + 1], last + " line " + last + " has a hit") << "the last band of page 1";
    EXPECT_EQ(page1.back(), "Page 1");

    for (int page = 2; page <= pages; ++page) {
        std::vector<std::string> lines = PageLines(pdf, page);
        ASSERT_GE(lines.size(), 2u);
        const int first = firstPage + (page - 2) * laterPage + 1;
        EXPECT_EQ(lines.front(), std::to_string(first) + " line " + std::to_string(first) + " has a hit") << page;
        EXPECT_EQ(lines.back(), "Page " + std::to_string(page));
    }
}

TEST_F(OutputPrint, LongLinesWrapIntoTheBandsBelowWithNothingCutOff)
{
    // A numbered line and a location line, each several page widths long, between short ones.
    std::string words, path = "/src";
    for (int i = 1; i <= 90; ++i) {
        char word[16];
        std::snprintf(word, sizeof word, "w%02d", i);
        words += (i == 1 ? "" : " ") + std::string(i == 45 ? "\x03" : "") + word + (i == 45 ? "\x04" : "");
        path += "/dir" + std::to_string(i);
    }
    VectorEntries entries{
        {"\x02" "short before", TSFListData{6, 0, 8}},
        {"\x02" + words, TSFListData{7, 0, 8}},
        {"\x06" + path, std::nullopt},
        {"\x02" "short after", TSFListData{8, 0, 8}},
    };
    ASSERT_EQ(PrintOutputPages(printer, entries, style, job), 1);
    std::vector<std::string> lines = PageLines(pdf, 1);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[2], "6 short before");
    EXPECT_EQ(lines.back(), "Page 1");
    EXPECT_EQ(lines[lines.size() - 2], "8 short after");

    // The numbered line: its number once, then every word in order, whole, over several bands.
    std::size_t at = 3;
    std::string joined;
    int bands = 0;
    for (; at < lines.size() && lines[at].rfind("/src", 0) != 0; ++at, ++bands)
        joined += (joined.empty() ? "" : " ") + lines[at];
    EXPECT_GE(bands, 3);
    EXPECT_EQ(joined, "7 " + std::string(words).erase(words.find('\x03'), 1).erase(words.find('\x04') - 1, 1));
    // The location line: the whole path over several bands, each one cut at the page's edge.
    std::string location;
    int locationBands = 0;
    for (; at + 2 < lines.size(); ++at, ++locationBands)
        location += lines[at];
    EXPECT_GE(locationBands, 2);
    EXPECT_EQ(location, path);
}

TEST_F(OutputPrint, PrintoutHasItsOwnColoursAndBlackForWhiteText)
{
    // On the screen: white text, green matches, grey locations; on paper: black, red, blue.
    appearance.normTextColour = 0xFFFFFF;
    appearance.searchExprColour = 0x00FF00;
    appearance.locationLineColour = 0x808080;
    style = MakePaintStyle(appearance, QPalette());
    appearance.font.setPointSize(28);
    style.textFont = appearance.font;
    VectorEntries entries{
        {"\x06/src/file.txt", std::nullopt},
        {"\x02MMMM \x03MMMM\x04", TSFListData{7, 0, 8}},
        {"\x03MMMM \x03MMMM\x04", TSFListData{7, 0, 8}},
    };
    ASSERT_EQ(PrintOutputPages(printer, entries, style, job), 1);
    ASSERT_EQ(RunTool("pdftoppm", {"-r", "40", "-png", "-singlefile", QString::fromStdString(pdf),
                              QString::fromStdString(dir / "page")}),
              "");
    QImage image(QString::fromStdString(dir / "page.png"));
    ASSERT_FALSE(image.isNull());
    auto count = [&image](auto near) {
        int found = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                found += near(image.pixelColor(x, y)) ? 1 : 0;
        return found;
    };
    EXPECT_GT(count([](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }), 0) << "red";
    EXPECT_GT(count([](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }), 0) << "blue";
    EXPECT_GT(count([](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 60; }), 0) << "yellow";
    EXPECT_GT(count([](QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; }), 0) << "black";
    EXPECT_EQ(count([](QColor c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; }), 0) << "green";
}
