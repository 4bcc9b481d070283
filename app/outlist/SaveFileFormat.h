#pragma once
// The dialog that saves the output list: it asks whether to save plain text or rich text
// (remembering the choice in "SaveFileAsRichText"), then for the file, and writes it.

#include <cstdint>
#include <string>

#include <QColor>
#include <QDialog>
#include <QFont>

#include "outlist/ListAppearance.h"
#include "output/OutputSave.h"

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class TMinMaxForm;

class TfrmSaveFileFormat : public QDialog {
    Q_OBJECT
public:
    // `statusWindow` shows the progress text (may be null); `entries` must outlive the dialog.
    TfrmSaveFileFormat(TMinMaxForm* statusWindow, bool showLineNos, const TListAppearance& appearance,
                       const QPalette& palette, std::uint32_t options, const char* searchString,
                       const TOutputEntries& entries);
    ~TfrmSaveFileFormat() override;  // stores the format chosen

    void btnOKClick();

    QLabel* Label1;
    QRadioButton* rbtnText;
    QRadioButton* rbtnRichText;
    QFrame* Panel;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    bool richText = true;
    bool showLineNos;
    QFont font;
    // Normal text, search expression, replacement text, location line and error line; a white
    // one has become black, so that nothing is written white on a white page.
    QColor normTextColour, searchExprColour, replTextColour, locationLineColour, errorLineColour;
    std::uint32_t options;
    std::string searchString;

private:
    void WriteOutput(const std::string& path);
    TRichTextStyle RichStyle() const;

    TMinMaxForm* statusWindow;
    const TOutputEntries& entries;
};
