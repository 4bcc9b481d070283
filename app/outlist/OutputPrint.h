#pragma once
// Printing the output list: a title and the options of the run at the head of the first page,
// the entries drawn as on the screen, one band each, a line too long for the page wrapped into
// further bands with its continuation under its text, and "Page N" at the foot of every page. A PDF file is a printer as good as any.

#include <cstdint>
#include <string>

#include "outlist/EntryPainter.h"
#include "output/OutputSave.h"

class QPainter;
class QPrinter;
class QWidget;

struct TPrintJob {
    std::string title;        // OutputTitle: also the print job's name
    std::string optionsLine;  // OptionsLine
    bool showLineNos = true;
    int maxLineNo = 0;        // the largest line number listed: sets the number column's width
};

// Asks for the printer with the print dialog and prints the list; nothing when cancelled.
// `screenStyle` is the list's style on the screen: its font, normal-text colour and tab width.
void PrintOutputList(QWidget* owner, const TOutputEntries& list, const TEntryPaintStyle& screenStyle,
                     const TPrintJob& job);

// Prints the list on a printer that is set up. Returns the number of pages, or 0 when the print
// job could not be started (which has been reported).
int PrintOutputPages(QPrinter& printer, const TOutputEntries& list, const TEntryPaintStyle& screenStyle,
                     const TPrintJob& job);

// "Page N" centred in `rect`, in the painter's font without italics.
void PrintPageNumber(QPainter& canvas, int pageNumber, const QRect& rect);
