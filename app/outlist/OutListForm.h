#pragma once
// The window that configures the output list: its font and six colours, each shown in a sample
// of the working font on the working background. The window edits working copies; OK stores
// what changed (in the list's appearance and in the settings), Reset removes the stored settings
// and gives the list the program's own font and the default colours, Cancel changes nothing.

#include <cstdint>
#include <optional>

#include <QDialog>

#include "outlist/ListAppearance.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The platform's colour dialog (solid colours), starting at `colour`; the chosen colour as it is
// stored, or nothing when the user cancels.
std::optional<std::uint32_t> PickColour(QWidget* owner, std::uint32_t colour);

class TfrmOutList : public QDialog {
    Q_OBJECT
public:
    // `appearance` is the list's own, changed only by OK and Reset; `ownFont` is the font that
    // Reset gives the list.
    TfrmOutList(QWidget* owner, TListAppearance& appearance, const QFont& ownFont);

    void btnColourClick(QObject* sender);
    void btnFontClick();
    void btnOKClick();
    void btnResetClick();
    void btnHelpClick();

    const TListAppearance& Working() const { return work; }
    bool FontChanged() const { return fontChanged; }

    QLabel* Label7;
    QLabel* lblFontName;
    QPushButton* btnFont;
    QLineEdit* edBackgrdCol;
    QPushButton* btnBackgrdCol;
    QLineEdit* edNormalText;
    QPushButton* btnNormTextCol;
    QLineEdit* edSrchExpr;
    QPushButton* btnSrchExprCol;
    QLineEdit* edReplText;
    QPushButton* btnReplTextCol;
    QLineEdit* edLocLine;
    QPushButton* btnLocLineCol;
    QLineEdit* edErrLine;
    QPushButton* btnErrLineCol;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnReset;
    QPushButton* btnHelp;

private:
    struct Sample {
        QLineEdit* edit;
        QPushButton* button;
        std::uint32_t TListAppearance::*colour;
    };
    // Gives every sample the working font, its text colour and the working background.
    void ShowSamples();

    TListAppearance& appearance;
    QFont ownFont;
    TListAppearance work;
    bool fontChanged = false;
    Sample samples[6];
};
