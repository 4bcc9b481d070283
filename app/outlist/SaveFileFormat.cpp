/*
 * Asks for a format and a file name and writes the output list to that file. The constructor
 * presets the format from the stored choice and settles the colours. btnOKClick then fixes
 * richText, which decides the file filter, the suffix and the writer that WriteOutput calls. The
 * destructor stores richText again, so the choice outlives the dialog whichever way it ends. The
 * entries are held by reference and are not read until the file is written.
 */
#include "outlist/SaveFileFormat.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFontInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

#include "output/OutputHeader.h"
#include "outlist/OutputListEntries.h"
#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"
#include "ui/MinMaxForm.h"
#include "ui/CaptionFit.h"

namespace {

const char kSettingsKey[] = "Sifton";
const char kFormatValue[] = "SaveFileAsRichText";

// Changes exactly 255, 255, 255 and nothing near it; the alpha value is not looked at.
QColor BlackForWhite(const QColor& colour)
{
    return colour.red() == 255 && colour.green() == 255 && colour.blue() == 255 ? QColor(0, 0, 0) : colour;
}

TRtfColour RtfColour(const QColor& colour)
{
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue())};
}

bool ReadRichTextChoice()
{
    TSettingsKey key(kSettingsKey, true);
    // Without a settings key the choice falls to rich text. Otherwise 0 means plain text and any
    // other value rich text, which matches the -1 and 0 the destructor writes.
    if (!key)
        return true;
    bool rich = GetRegShort(kFormatValue, -1) != 0;
    return rich;
}

}  // namespace

std::string OutputDateTimeText()
{
    const QLocale locale = QLocale::system();
    // The clock is read once, so that date and time belong together even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // The long format ends in the zone in many locales: "HH:mm:ss t" becomes "HH:mm:ss " here, and
    // trimming takes off the space that is left.
    timeFormat.remove(QLatin1Char('t'));  // the time zone
    QString text = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                   locale.toString(now.time(), timeFormat.trimmed());
    return text.toStdString();
}

TfrmSaveFileFormat::TfrmSaveFileFormat(TMinMaxForm* statusWindow, bool showLineNos, const TListAppearance& appearance,
                                       const QPalette& palette, std::uint32_t options, const char* searchString,
                                       const TOutputEntries& entries)
    : QDialog(statusWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint),
      showLineNos(showLineNos), font(appearance.font), options(options), searchString(searchString ? searchString : ""),
      statusWindow(statusWindow), entries(entries)
{
    setObjectName("frmSaveFileFormat");
    setWindowTitle(QStringLiteral("Select file format"));

    Label1 = new QLabel(QStringLiteral("Select the Text button to save to file in raw text format, or the Rich Text "
                                       "button to save in rich text format"),
                        this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);

    // The panel is a disabled frame under the two buttons, which lie on it as its neighbours.
    Panel = new QFrame(this);
    Panel->setObjectName("Panel");
    Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel->setLineWidth(2);
    Panel->setEnabled(false);
    // The radio buttons get a parent of their own beside the panel, because children of a disabled
    // widget are disabled too. Sharing one parent also makes them exclude each other. Created
    // after the panel and put into the same grid cell, this widget lies on top of it.
    auto* buttons = new QWidget(this);
    rbtnText = new QRadioButton(QStringLiteral("Text"), buttons);
    rbtnText->setObjectName("rbtnText");
    rbtnRichText = new QRadioButton(QStringLiteral("Rich Text"), buttons);
    rbtnRichText->setObjectName("rbtnRichText");
    auto* radios = new QHBoxLayout(buttons);
    radios->setContentsMargins(16, 10, 16, 10);
    radios->addWidget(rbtnText);
    radios->addStretch();
    radios->addWidget(rbtnRichText);

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    connect(btnOK, &QPushButton::clicked, this, &TfrmSaveFileFormat::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 2);
    layout->addWidget(Panel, 1, 0, 1, 2);
    layout->addWidget(buttons, 1, 0, 1, 2);
    layout->addWidget(btnOK, 2, 0, Qt::AlignRight);
    layout->addWidget(btnCancel, 2, 1, Qt::AlignLeft);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The text wraps, so it needs a given width from which the layout can work out the height of
    // the dialog.
    Label1->setFixedWidth(fontMetrics().averageCharWidth() * 44);

    // richText follows the stored choice here and changes again only in btnOKClick. Picking the
    // other button and then pressing Cancel therefore leaves the stored format as it was.
    richText = ReadRichTextChoice();
    (richText ? rbtnRichText : rbtnText)->setChecked(true);

    // The colours are resolved against the palette once, now; RichStyle uses these copies, so a
    // later change of the list's appearance does not reach the file.
    normTextColour = BlackForWhite(ResolveColour(appearance.normTextColour, palette));
    searchExprColour = BlackForWhite(ResolveColour(appearance.searchExprColour, palette));
    replTextColour = BlackForWhite(ResolveColour(appearance.replTextColour, palette));
    locationLineColour = BlackForWhite(ResolveColour(appearance.locationLineColour, palette));
    errorLineColour = BlackForWhite(ResolveColour(appearance.errorLineColour, palette));

    FitCaption(this);
    // The size has to be final before the move, since centring uses half of it.
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmSaveFileFormat::~TfrmSaveFileFormat()
{
    TSettingsKey key(kSettingsKey, false);
    if (!key)
        return;
    SetRegShort(kFormatValue, richText ? -1 : 0);
}

void TfrmSaveFileFormat::btnOKClick()
{
    // Taken over before the file is asked for, so the new format is remembered even if the file
    // dialog is cancelled.
    richText = rbtnRichText->isChecked();
    const char* filter = richText ? "Rich Text files (*.rtf)" : "Text files (*.txt)";
    QFileDialog dialog(this);
    dialog.setObjectName("SaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file is replaced without a question, as the format dialog has always done.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters({QString::fromLatin1(filter), QStringLiteral("All files (*.*)")});
    dialog.selectNameFilter(QString::fromLatin1(filter));
    // Added to a name typed without an extension: "result" becomes "result.rtf" or "result.txt".
    dialog.setDefaultSuffix(QString::fromLatin1(richText ? "rtf" : "txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        reject();
        return;
    }
    const std::string path = dialog.selectedFiles().constFirst().toStdString();
    if (CheckOutputFileReplaceable(path)) {
        hide();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (statusWindow)
            statusWindow->SetStatusText("**** CREATING OUTPUT FILE.  PLEASE WAIT ****", 0);
        // Writing keeps the event loop from running; the hidden dialog and the status text have to
        // reach the screen first.
        QCoreApplication::processEvents();
        WriteOutput(path);
        // Override cursors are stacked, so each one set needs exactly one restore.
        QApplication::restoreOverrideCursor();
        if (statusWindow)
            statusWindow->SetStatusText("", 0);
    }
    accept();
}

TRichTextStyle TfrmSaveFileFormat::RichStyle() const
{
    TRichTextStyle style;
    style.fontName = font.family().toStdString();
    // Rich text counts font sizes in half points: 10 points give 20, and 8.25 points give 16.5,
    // rounded to 17. QFontInfo also has an answer for a font sized in pixels.
    style.halfPoints = static_cast<int>(std::lround(QFontInfo(font).pointSizeF() * 2));
    style.normal = RtfColour(normTextColour);
    style.search = RtfColour(searchExprColour);
    style.replacement = RtfColour(replTextColour);
    style.location = RtfColour(locationLineColour);
    style.error = RtfColour(errorLineColour);
    return style;
}

void TfrmSaveFileFormat::WriteOutput(const std::string& path)
{
    TOutputDocument document;
    // The date and time in the title are those of the writing, not of the search.
    document.title = OutputTitle(searchString.c_str(), OutputDateTimeText().c_str());
    document.optionsLine = OptionsLine(options);
    document.showLineNos = showLineNos;
    if (richText)
        WriteRichTextOutput(path, document, entries, RichStyle());
    else
        WriteTextOutput(path, document, entries);
}
