/*
 * Builds the output list's configuration window and runs it on a private copy of the appearance.
 * The font and colour buttons change only that copy and then redraw the samples from it. OK hands
 * the copy to SaveListAppearance, which brings the list's own appearance and the settings up to
 * date; Reset ignores the copy and works on the list's appearance directly. One table of sample,
 * button and colour member drives the layout, the clicks and the painting, so its six rows have to
 * be filled before the layout loop and ShowSamples use it.
 */
#include "outlist/OutListForm.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "help/Htmlhlp.h"
#include "ui/FormButton.h"
#include "ui/CaptionFit.h"

namespace {

QPushButton* NewDotsButton(QWidget* parent, const char* name, const char* hint)
{
    QPushButton* button = NewFormButton(parent, name, "...", hint);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    return button;
}

QLineEdit* NewSample(QWidget* parent, const char* name, const char* text)
{
    auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

}  // namespace

// The owner's palette is used to turn the stored value into a colour to start from; without an
// owner a default palette serves. Cancelling gives an invalid QColor, which becomes an empty
// result so that callers keep what they had.
std::optional<std::uint32_t> PickColour(QWidget* owner, std::uint32_t colour)
{
    QColor chosen = QColorDialog::getColor(ResolveColour(colour, owner ? owner->palette() : QPalette()), owner);
    if (!chosen.isValid())
        return std::nullopt;
    return ColourValue(chosen);
}

// The appearance stays a reference to the list's own, so it must outlive the window, while the
// working appearance starts as a copy of it and the font for Reset is copied too.
TfrmOutList::TfrmOutList(QWidget* owner, TListAppearance& appearance, const QFont& ownFont)
    : QDialog(owner), appearance(appearance), ownFont(ownFont), work(appearance)
{
    setObjectName(QStringLiteral("frmOutList"));
    setWindowTitle(QStringLiteral("Configure the output list"));

    Label7 = new QLabel(QStringLiteral("&Font:"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    lblFontName = new QLabel(this);
    lblFontName->setObjectName(QStringLiteral("lblFontName"));
    btnFont = NewDotsButton(this, "btnFont", "Change the font size, pitch etc");
    Label7->setBuddy(btnFont);

    auto* GroupBox1 = new QGroupBox(QStringLiteral("Co&lours"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    edBackgrdCol = NewSample(GroupBox1, "edBackgrdCol", "Background");
    btnBackgrdCol = NewDotsButton(GroupBox1, "btnBackgrdCol", "Background colour (default = grey)");
    edNormalText = NewSample(GroupBox1, "edNormalText", "Normal text");
    btnNormTextCol = NewDotsButton(GroupBox1, "btnNormTextCol", "Normal text colour (default = black)");
    edSrchExpr = NewSample(GroupBox1, "edSrchExpr", "Search expression");
    btnSrchExprCol = NewDotsButton(GroupBox1, "btnSrchExprCol", "Found search text colour (default = red)");
    edReplText = NewSample(GroupBox1, "edReplText", "Replacement text");
    btnReplTextCol = NewDotsButton(GroupBox1, "btnReplTextCol", "Replacement text colour (default = yellow)");
    edLocLine = NewSample(GroupBox1, "edLocLine", "Location line");
    btnLocLineCol = NewDotsButton(GroupBox1, "btnLocLineCol", "Location line colour (default = blue)");
    edErrLine = NewSample(GroupBox1, "edErrLine", "Error line");
    btnErrLineCol = NewDotsButton(GroupBox1, "btnErrLineCol", "Error/notification line (default = maroon)");
    // The background sample shows its text in the normal-text colour.
    samples[0] = {edBackgrdCol, btnBackgrdCol, &TListAppearance::backgroundColour};
    samples[1] = {edNormalText, btnNormTextCol, &TListAppearance::normTextColour};
    samples[2] = {edSrchExpr, btnSrchExprCol, &TListAppearance::searchExprColour};
    samples[3] = {edReplText, btnReplTextCol, &TListAppearance::replTextColour};
    samples[4] = {edLocLine, btnLocLineCol, &TListAppearance::locationLineColour};
    samples[5] = {edErrLine, btnErrLineCol, &TListAppearance::errorLineColour};

    btnOK = NewFormButton(this, "btnOK", "&OK", "Confirm changes");
    btnOK->setDefault(true);
    btnCancel = NewFormButton(this, "btnCancel", "&Cancel", "Quit, no change");
    btnReset = NewFormButton(this, "btnReset", "&Reset", "Reset to original font and colours");
    btnHelp = NewFormButton(this, "btnHelp", "&Help", "Bring up Help window");

    auto* colours = new QGridLayout(GroupBox1);
    for (int i = 0; i < 6; ++i) {
        colours->addWidget(samples[i].edit, i, 0);
        colours->addWidget(samples[i].button, i, 1);
        connect(samples[i].button, &QPushButton::clicked, this, [this, i] { btnColourClick(samples[i].button); });
    }
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(Label7);
    fontRow->addWidget(lblFontName, 1);
    fontRow->addWidget(btnFont);
    auto* left = new QVBoxLayout;
    left->addLayout(fontRow);
    left->addWidget(GroupBox1, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {btnOK, btnCancel, btnReset, btnHelp})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* page = new QHBoxLayout(this);
    page->addLayout(left, 1);
    page->addLayout(buttons);
    // Holds the window at its size hint, so it grows and shrinks when ShowSamples changes the
    // samples' minimum width for another font.
    page->setSizeConstraint(QLayout::SetFixedSize);
    FitCaption(this);

    connect(btnFont, &QPushButton::clicked, this, [this] { btnFontClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });

    ShowSamples();
}

// Redoes every sample, not just the one changed, because the background, the normal-text colour
// and the font each show in more than one of them. Called at the end of the constructor and after
// each accepted change to the working copy.
void TfrmOutList::ShowSamples()
{
    const QColor background = ResolveColour(work.backgroundColour, palette());
    const QColor normal = ResolveColour(work.normTextColour, palette());
    for (const Sample& sample : samples) {
        QPalette colours = sample.edit->palette();
        colours.setColor(QPalette::Base, background);
        colours.setColor(QPalette::Text, sample.colour == &TListAppearance::backgroundColour
                                             ? normal
                                             : ResolveColour(work.*sample.colour, palette()));
        sample.edit->setPalette(colours);
        sample.edit->setFont(work.font);
        // Wide enough for the longest sample in the working font.
        sample.edit->setMinimumWidth(QFontMetrics(work.font).horizontalAdvance(QStringLiteral("Search expression")) + 24);
    }
    lblFontName->setText(QStringLiteral("(%1)").arg(work.font.family()));
}

// Finds the row by its button; a sender that is not in the table does nothing. PickColour is given
// the working colour, so a second pick starts from the first.
void TfrmOutList::btnColourClick(QObject* sender)
{
    for (const Sample& sample : samples) {
        if (sample.button != sender)
            continue;
        if (std::optional<std::uint32_t> chosen = PickColour(this, work.*sample.colour)) {
            work.*sample.colour = *chosen;
            ShowSamples();
        }
        return;
    }
}

void TfrmOutList::btnFontClick()
{
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, work.font, this);
    if (!ok)
        return;
    work.font = chosen;
    // Set on every accepted font dialog, even when the same font was picked again;
    // SaveListAppearance does not compare fonts and relies on this flag.
    fontChanged = true;
    ShowSamples();
}

void TfrmOutList::btnOKClick()
{
    SaveListAppearance(appearance, work, fontChanged);
    accept();
}

void TfrmOutList::btnResetClick()
{
    // The list's appearance is reset only once the stored key is gone, so the two do not drift
    // apart. A fresh TListAppearance brings the default colours, and its font is then replaced by
    // the program's own.
    if (DeleteListAppearance()) {
        appearance = TListAppearance{};
        appearance.font = ownFont;
    }
    accept();
}

void TfrmOutList::btnHelpClick()
{
    ShowHelpTopic(this, "Configure output list window", "Configure_output_list_window.htm");
}
