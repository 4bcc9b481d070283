// Searching the editor's document: the host's request, Find next, the dialog's searches and
// replacements, and putting a line in view.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <string>

#include "EditorForm.h"
#include "common/ErrorReport.h"
#include "FindRepl.h"
#include "LineNoForm.h"
#include "platform/MessagePresenter.h"

namespace {

constexpr std::uint32_t kIgnoreCase = 0x1;
constexpr std::uint32_t kWholeWord = 0x2;
constexpr std::uint32_t kRegExpr = 0x10;

}  // namespace

// The mark is a cursor, not a number, so it shifts with text inserted or removed before it during
// replacements. The character count includes the final paragraph separator: "abc" counts 4, and
// its last position is 3.
void TfrmEdit::SetSearchStart(int position)
{
    searchStartMark = QTextCursor(RichEdit->document());
    searchStartMark.setPosition(std::clamp(position, 0, RichEdit->document()->characterCount() - 1));
}

// Lines count from 1, blocks from 0. A number outside the document goes to the nearest end: in 100
// lines, 0 shows the first and 500 the last.
bool TfrmEdit::GoToLine(int line, bool select)
{
    QTextDocument* document = RichEdit->document();
    QTextBlock block = document->findBlockByNumber(line - 1);
    if (!block.isValid())
        block = line < 1 ? document->firstBlock() : document->lastBlock();
    QTextCursor cursor(block);
    // A block's length includes its separator, so one less stops the selection before the line
    // break.
    if (select)
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    RichEdit->setTextCursor(cursor);
    CentreLine(block.blockNumber());
    return true;
}

// The argument has no effect; callers must place the caret before calling.
void TfrmEdit::CentreLine(int /*index*/)
{
    // The caret stands on the line to show: it goes half a window below the top.
    RichEdit->centerCursor();
}

void TfrmEdit::RememberSearch(const QString& text, bool matchCase, bool wholeWord, int selectLength)
{
    SearchMatchCase = matchCase;
    SearchWholeWord = wholeWord;
    SelectLength = selectLength;
    // When case is ignored, a text differing only in case keeps the earlier spelling: after "Foo",
    // searching "foo" leaves "Foo". A search that matches case always takes the new one.
    if (matchCase || text.compare(SearchText, Qt::CaseInsensitive) != 0)
        SearchText = text;
}

// Column and length come in bytes of the file and are converted to characters. In a UTF-8 line
// starting with "éa", column 3 becomes character 2, because é takes two bytes.
void TfrmEdit::FindFirstMatch(const QString& text, int line, std::uint32_t options, int column, int length)
{
    GoToLine(line, false);
    const bool matchCase = !(options & kIgnoreCase);
    const bool wholeWord = (options & kWholeWord) != 0;
    const int lineStart = RichEdit->textCursor().position();
    // SearchDocument looks for literal text and can't run an expression, so the range the host
    // reported is selected directly.
    if (options & kRegExpr) {
        const int start = lineStart + CharsOfFileBytes(lineStart, std::max(column, 0));
        const int chars = CharsOfFileBytes(start, std::max(length, 0));
        QTextCursor cursor = RichEdit->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(start + chars, QTextCursor::KeepAnchor);
        RichEdit->setTextCursor(cursor);
        RememberSearch(text, matchCase, wholeWord, chars);
        return;
    }
    // The match's length in characters, measured where the search found it; a length of 0
    // (no match known, as in a list of file names only) selects nothing.
    const int matchStart = lineStart + CharsOfFileBytes(lineStart, std::max(column, 0));
    const int chars = CharsOfFileBytes(matchStart, std::max(length, 0));
    SetSearchStart(lineStart);
    // The caret and the mark both stand at the line's start, so this search runs to the end of the
    // document without wrapping.
    SearchDocument(text, chars, matchCase, wholeWord, smFirstMatch);
}

void TfrmEdit::SearchDocument(const QString& text, int selectLength, bool matchCase, bool wholeWord, SearchMode mode)
{
    if (text.isEmpty()) {
        QApplication::beep();
        if (mode > smFindNext && frmFindReplace)
            frmFindReplace->FocusFind();
        return;
    }
    // Find next passes in the values already remembered, so there is nothing to store.
    if (mode != smFindNext)
        RememberSearch(text, matchCase, wholeWord, selectLength);
    QTextDocument::FindFlags flags;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    QTextDocument* document = RichEdit->document();
    const int end = document->characterCount() - 1;
    QTextCursor caret = RichEdit->textCursor();
    int p = caret.selectionStart();
    bool mayWrap = !(mode == smReplaceAll && replaceAllWrapped);
    // Stepping one past the start of the current match keeps it from being found again: a match at
    // 10 resumes at 11. Setting the position also drops the selection, so a failed search leaves
    // none, which ReplaceAndSearch relies on to stop.
    if (caret.hasSelection() || mode == smFindNext) {
        p = std::min(p + 1, end);
        caret.setPosition(p);
        RichEdit->setTextCursor(caret);
    }
    for (;;) {
        const int start = SearchStart();
        // Once a Replace All has wrapped around, it never searches past where it began, so
        // that it meets neither its own replacements nor the text it has already been through.
        const bool pastStart = mode == smReplaceAll && replaceAllWrapped;
        // With the mark at 50 and the end at 200, a search from 50 covers 50 to 200, then wraps
        // and covers 0 to 50. A match reaching over the limit is refused. Find next ignores the
        // mark here and may run to the end even after wrapping.
        const int rangeEnd = ((p < start || pastStart) && mode != smFindNext) ? start : end;
        const QTextCursor found = document->find(SearchText, p, flags);
        if (!found.isNull() && found.selectionEnd() <= rangeEnd) {
            RichEdit->setFocus();
            QTextCursor selection(document);
            selection.setPosition(found.selectionStart());
            // The selection has the caller's length, not that of the text found, and is cut off at
            // the document's end.
            selection.setPosition(std::min(found.selectionStart() + selectLength, end), QTextCursor::KeepAnchor);
            RichEdit->setTextCursor(selection);
            CentreLine(selection.blockNumber());
            return;
        }
        // After wrapping p is 0, which is never past the mark, and mayWrap is off, so the loop
        // ends.
        if (p > start && mayWrap) {
            // Wrap around to the top, once.
            caret.setPosition(0);
            RichEdit->setTextCursor(caret);
            p = 0;
            if (mode == smReplaceAll)
                replaceAllWrapped = true;
            mayWrap = false;
            continue;
        }
        break;
    }
    if (mode != smReplaceAll) {
        // The dialog is disabled while the message is up, so that no other search can be started
        // from it.
        if (frmFindReplace)
            frmFindReplace->setEnabled(false);
        const std::string message = "Document searched - could not find more \"" +
                                    SearchText.toLocal8Bit().toStdString() + "\"";
        PresentMessage(message.c_str(), "Find/Replace", MB_OK | MB_ICONERROR, this);
        if (frmFindReplace)
            frmFindReplace->setEnabled(true);
    }
    // The modes above smFindNext come from the dialog, which closes once nothing more is found.
    if (mode > smFindNext && frmFindReplace)
        frmFindReplace->hide();
    QTextCursor back = RichEdit->textCursor();
    if (SearchStart() != 0) {
        back.setPosition(SearchStart());
        RichEdit->setTextCursor(back);
    }
    CentreLine(back.blockNumber());
}

// Replaces the current selection, taken to be the match an earlier search left, then looks for the
// next. Without a selection it only searches, so a first Replace may just select a match. Replace
// All repeats this until a search leaves nothing selected.
void TfrmEdit::ReplaceAndSearch(const QString& text, const QString& replacement, int selectLength, bool matchCase,
                                bool wholeWord, SearchMode mode)
{
    const bool all = mode == smReplaceAll;
    // Cleared before the first search, since SearchDocument reads it to decide whether it may
    // still wrap.
    replaceAllWrapped = false;
    for (;;) {
        QTextCursor caret = RichEdit->textCursor();
        if (caret.hasSelection()) {
            // The caret ends up behind the inserted text, so the next search starts there:
            // replacing "a" with "aa" doesn't match its own result.
            caret.insertText(replacement);
            // textCursor() gives a copy, so the moved caret must be handed back to the widget.
            RichEdit->setTextCursor(caret);
        }
        SearchDocument(text, selectLength, matchCase, wholeWord, mode);
        if (!all || !RichEdit->textCursor().hasSelection())
            break;
    }
}

void TfrmEdit::EditFindExecute(bool findMode)
{
    // The mark fixes where the dialog's searches stop after wrapping, so it is set before the
    // dialog opens.
    SetSearchStart(RichEdit->textCursor().position());
    ShowFindDialog(findMode);
}

void TfrmEdit::ShowFindDialog(bool findMode)
{
    // One dialog is kept and reused; the pointer is null before the first use or once the dialog
    // has been destroyed.
    if (frmFindReplace) {
        frmFindReplace->FindMode = true;
        frmFindReplace->setEnabled(true);
    } else {
        frmFindReplace = new TfrmFindReplace(this, settingsKey + "\\FindReplDlg");
    }
    frmFindReplace->FindText = RichEdit->textCursor().selectedText();
    frmFindReplace->FindMode = findMode;
    frmFindReplace->show();
    frmFindReplace->raise();
    frmFindReplace->activateWindow();
    frmFindReplace->Activated();
}

void TfrmEdit::EditFindNextExecute()
{
    if (SearchText.isEmpty()) {
        ReportError("There is no search text to look for");
        return;
    }
    SearchDocument(SearchText, SelectLength, SearchMatchCase, SearchWholeWord, smFindNext);
}

void TfrmEdit::EditGotoExecute()
{
    TfrmLineNo dialog(this);
    // The block count is the highest line number, matching GoToLine's count from 1.
    dialog.SetLineRange(RichEdit->document()->blockCount());
    if (dialog.exec() == QDialog::Accepted)
        GoToLine(dialog.LineNumber, true);
}
