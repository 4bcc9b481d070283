/*
 * Prints the output entries in bands of equal height, on paper or into a PDF file. PrintOutputList
 * lets the print dialog set up a printer and hands it to PrintOutputPages, which derives a print
 * style from the screen style. LayoutEntry cuts an entry into bands and DrawEntryBand draws them
 * with that same style, since wrapping and drawing must agree on fonts and widths. A page gets its
 * number just before it is left, because the painter cannot go back to it.
 */
#include "outlist/OutputPrint.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>
#include <cstdlib>

#include "common/ErrorReport.h"

namespace {

// The colours of a printout, whatever the screen shows.
const QColor kPrintSearch(255, 0, 0);
const QColor kPrintReplacement(255, 255, 0);
const QColor kPrintLocation(0, 0, 255);
const QColor kPrintError(128, 0, 0);

// The list's font in points, so that it has the same size on the printer as on the screen.
QFont PrinterFont(const QFont& screenFont)
{
    QFont font(screenFont);
    // A font sized in pixels reports a point size of -1, so QFontInfo supplies the points. Left in
    // pixels, the text would come out tiny at a printer's resolution.
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(QFontInfo(screenFont).pointSizeF());
    return font;
}

TEntryPaintStyle PrintStyle(const TEntryPaintStyle& screen, const QFont& font, int lineNoWidth)
{
    TEntryPaintStyle style = screen;
    style.textFont = font;
    style.highlightFont = font;
    style.highlightFont.setBold(true);
    style.selectedFont = style.textFont;
    style.selectedHighlightFont = style.highlightFont;
    // Line numbers and the notice, error and location lines print in italics.
    style.canvasFont = font;
    style.canvasFont.setItalic(true);
    style.background = Qt::white;
    const QColor& text = screen.textColour;
    // Exactly white text would vanish on the paper and turns black; 254, 255, 255 stays as it is.
    style.textColour = text.red() == 255 && text.green() == 255 && text.blue() == 255 ? QColor(0, 0, 0) : text;
    style.searchColour = kPrintSearch;
    style.replColour = kPrintReplacement;
    style.locationColour = kPrintLocation;
    style.errorColour = kPrintError;
    style.lineNoWidth = lineNoWidth;
    return style;
}

}  // namespace

void PrintPageNumber(QPainter& canvas, int pageNumber, const QRect& rect)
{
    QFont font = canvas.font();
    font.setItalic(false);
    // The caller goes on drawing with its own font and pen after the page number.
    canvas.save();
    canvas.setFont(font);
    canvas.setPen(Qt::black);
    canvas.drawText(rect, Qt::AlignCenter, QStringLiteral("Page %1").arg(pageNumber));
    canvas.restore();
}

int PrintOutputPages(QPrinter& printer, const TOutputEntries& list, const TEntryPaintStyle& screenStyle,
                     const TPrintJob& job)
{
    const QFont font = PrinterFont(screenStyle.textFont);
    printer.setDocName(DecodeEntryBytes(job.title));
    QPainter canvas;
    if (!canvas.begin(&printer)) {
        ReportError("%s could not start the print job \"%s\"", "Sifton", job.title.c_str());
        return 0;
    }
    canvas.setFont(font);
    // A band is 1.4 times the font's height in the printer's dots; four bands of each page are
    // margins.
    const int h = static_cast<int>(std::lround(std::abs(font.pointSizeF()) * printer.logicalDpiY() / 72.0) * 1.4);
    const int pageWidth = printer.width();
    const int pageHeight = printer.height();
    // A 10-point font at 600 dots per inch gives h = 116 (83 times 1.4, cut down); a page 6600
    // dots high then has 56 bands, and bandsPerPage is 52.
    const int bandsPerPage = h > 0 ? pageHeight / h - 4 : 0;

    int lineNoWidth = 0;
    if (job.showLineNos) {
        QFont numberFont = font;
        numberFont.setItalic(true);
        // Measured in italics and in the printer's dots, because that is how the numbers are
        // printed.
        lineNoWidth = QFontMetrics(numberFont, &printer).horizontalAdvance(QString::number(job.maxLineNo)) + 3;
    }
    const TEntryPaintStyle style = PrintStyle(screenStyle, font, lineNoWidth);

    QFont heading = font;
    heading.setUnderline(true);
    canvas.setFont(heading);
    canvas.setPen(style.textColour);
    canvas.drawText(QRect(0, h, pageWidth, h), Qt::AlignCenter, DecodeEntryBytes(job.title));
    canvas.drawText(QRect(0, h + h / 2 + h, pageWidth, h), Qt::AlignCenter, DecodeEntryBytes(job.optionsLine));
    canvas.setFont(font);

    int page = 1;
    // The slot is raised before a band is drawn, so entries start at 4 * h under the heading and
    // at 3 * h on later pages.
    int slot = 3;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        // A line too long for the page goes on in the bands below it, under its text.
        const std::vector<TEntryBand> bands = LayoutEntry(list.Text(i), style, pageWidth, &printer);
        for (std::size_t band = 0; band < bands.size(); ++band) {
            // Testing before drawing, not after, avoids an empty last page when the entries end
            // exactly at the foot of one.
            if (slot >= bandsPerPage) {
                PrintPageNumber(canvas, page, QRect(0, pageHeight - 2 * h, pageWidth, h));
                printer.newPage();
                ++page;
                slot = 2;
            }
            ++slot;
            DrawEntryBand(canvas, QRect(0, slot * h, pageWidth, h), list.Text(i), list.Data(i), false, style,
                          bands[band], band == 0);
        }
    }
    PrintPageNumber(canvas, page, QRect(0, pageHeight - 2 * h, pageWidth, h));
    canvas.end();
    return page;
}

void PrintOutputList(QWidget* owner, const TOutputEntries& list, const TEntryPaintStyle& screenStyle,
                     const TPrintJob& job)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, owner);
    dialog.setObjectName("PrintDialog");
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintOutputPages(printer, list, screenStyle, job);
}
