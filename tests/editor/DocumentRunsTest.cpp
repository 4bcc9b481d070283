// Reading a document's text for saving: both ways give exactly the text toRawText() gives, also
// after edits have cut the storage into pieces, and never split a character beyond U+FFFF.
#include <QPlainTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DocumentRuns.h"

namespace {

using Reader = bool (*)(const QTextDocument&, const TextRunTaker&);

// The taker given here answers true each time, so the reader must report a complete read. Each run
// must be non-empty and must not end in a high surrogate, so that one run can be encoded without
// waiting for the next.
QString Read(Reader read, const QTextDocument& document, int* runs = nullptr)
{
    QString text;
    int count = 0;
    EXPECT_TRUE(read(document, [&](QStringView run) {
        EXPECT_FALSE(run.isEmpty());
        EXPECT_FALSE(run.back().isHighSurrogate()) << "a run ends inside a character at " << text.size() + run.size();
        text += run;
        ++count;
        return true;
    }));
    if (runs)
        *runs = count;
    return text;
}

TEST(DocumentRuns, BothWaysGiveTheRawTextOfEveryKindOfDocument)
{
    // A character beyond U+FFFF lands across the gathered runs' boundary (64 Ki characters).
    QString lines;
    while (lines.size() < 65536 - 3)
        lines += QStringLiteral("line of text\n");
    lines.truncate(65536 - 1);
    lines += QString::fromUcs4(U"\U0001F600 after\ncaf\u00E9\n");
    struct Case {
        const char* name;
        QString text;
        std::function<void(QTextDocument&)> edit;
    };
    const Case cases[] = {
        {"empty", QString(), nullptr},
        {"one line without a line end", QStringLiteral("one"), nullptr},
        {"a pair across the run boundary", lines, nullptr},
        {"edited in three places", lines,
         [](QTextDocument& document) {
             // The edits fall near the front, in the middle and at the end, so the order in which
             // text was added no longer matches its order in the document. Lines are 13 characters
             // long, so the 100 removed characters take line ends with them and join what is left.
             QTextCursor cursor(&document);
             cursor.setPosition(5);
             cursor.insertText(QStringLiteral("inserted\nnew line"));
             cursor.setPosition(40000);
             cursor.setPosition(40100, QTextCursor::KeepAnchor);
             cursor.removeSelectedText();
             cursor.movePosition(QTextCursor::End);
             cursor.insertText(QString::fromUcs4(U"\U00010348 end"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        document.setPlainText(c.text);
        if (c.edit)
            c.edit(document);
        // toRawText() leaves the paragraph separator U+2029 where toPlainText() would give a line
        // feed, so the runs must hand over the stored characters unconverted.
        const QString raw = document.toRawText();
        EXPECT_EQ(Read(ForEachGatheredTextRun, document), raw);
        EXPECT_EQ(Read(ForEachStoredTextRun, document), raw);
        EXPECT_EQ(Read(ForEachTextRun, document), raw);
    }
}

TEST(DocumentRuns, ReadingStopsWhenTheTakerSaysSo)
{
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    document.setPlainText(QString(200000, QLatin1Char('x')));
    for (Reader read : {&ForEachGatheredTextRun, &ForEachStoredTextRun}) {
        int calls = 0;
        // The taker refuses on its first call, as 1 < 1 is false. The reader must pass that on as
        // its own false result and not call again, though 200000 characters would fill more than
        // three gathered runs of 65536.
        EXPECT_FALSE(read(document, [&](QStringView) { return ++calls < 1; }));
        EXPECT_EQ(calls, 1);
    }
}

}  // namespace
