/*
 * Gives a dialog a body, a one-line status bar and a remembered screen position. The first show
 * reads the position, pulls it onto the primary screen and moves the frame there; the destructor
 * packs the frame's corner back into one 32-bit number, top in the high half and left in the low
 * half. Only the corner is kept, not the size. `restored` links the two: without a restore nothing
 * is stored.
 */
#include "ui/PositionForm.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QVBoxLayout>

#include <cstdint>

#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"
#include "ui/WindowFrame.h"

namespace {

constexpr const char* kValueName = "WindowPos";

// Keeps an edge of `length` pixels inside a screen of `extent` pixels: one past the far side is
// pulled back 10 pixels inside it, but never to less than 30.
int PullInside(int position, int length, int extent)
{
    // On a 1920 pixel screen a 200 pixel window at 1900 moves to 1920 - 200 - 10 = 1710, and one
    // at -5 moves to 30. A window of 1950 would come out at -40 and is put at 30, so its near edge
    // stays reachable.
    if (position < 0)
        position = 30;
    if (position + length > extent) {
        position = extent - length - 10;
        if (position < 30)
            position = 30;
    }
    return position;
}

}  // namespace

TPositionForm::TPositionForm(QWidget* owner, const char* name) : QDialog(owner)
{
    // Without a name the position is kept in the "Sifton" key itself.
    if (name)
        keyName = std::string("Sifton\\") + name;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    body = new QWidget(this);
    body->setObjectName(QStringLiteral("Body"));
    layout->addWidget(body, 1);
    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar"));
    statusBar->setSizeGripEnabled(false);
    statusBar->setMinimumHeight(QFontMetrics(font()).height() + 6);
    statusLabel = new QLabel(statusBar);
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setMinimumWidth(0);
    statusBar->addWidget(statusLabel, 1);
    layout->addWidget(statusBar);
}

TPositionForm::~TPositionForm()
{
    StorePosition();
}

void TPositionForm::SetStatusText(const char* text)
{
    SetStatusText(text ? QString::fromLocal8Bit(text) : QString());
}

void TPositionForm::SetStatusText(const QString& text)
{
    statusLabel->setText(text);
    statusLabel->repaint();
}

QString TPositionForm::StatusText() const
{
    return statusLabel->text();
}

void TPositionForm::setVisible(bool visible)
{
    if (visible && !restored)
        RestorePosition();
    QDialog::setVisible(visible);
}

void TPositionForm::RestorePosition()
{
    if (restored)
        return;
    // Set before the early returns below, so that a dialog with no stored position still saves one
    // when it is destroyed.
    restored = true;
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    std::int32_t value = -1;
    if (TSettingsKey key(keyName ? keyName->c_str() : "Sifton", true); key)
        value = GetRegLong(kValueName, -1);
    // -1 stands for no stored value; the dialog then stays where it would open anyway.
    if (value == -1)
        return;
    const auto bits = static_cast<std::uint32_t>(value);
    // 0x00640032 gives top 100 and left 50. The 16-bit casts bring back negative positions: 0xFFF6
    // is -10, not 65526.
    int top = static_cast<std::int16_t>(bits >> 16);
    int left = static_cast<std::int16_t>(bits & 0xFFFF);
    // The stored corner is the frame's; the frame's size is known once a window has been framed.
    const QSize frame = size().grownBy(KnownFrameMargins(this));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        top = PullInside(top, frame.height(), area.height());
        left = PullInside(left, frame.width(), area.width());
    }
    MoveFrameTo(this, QPoint(left, top));
}

void TPositionForm::StorePosition()
{
    if (!restored)
        return;
    TSettingsKey key(keyName ? keyName->c_str() : "Sifton", false);
    if (!key)
        return;
    const QPoint corner = FramePosition(this);
    // The mask matters for a negative x: -10 is 0xFFFFFFF6 and would overwrite the top half, so
    // only 0xFFF6 is kept.
    const std::uint32_t bits =
        (static_cast<std::uint32_t>(corner.y()) << 16) | (static_cast<std::uint32_t>(corner.x()) & 0xFFFF);
    SetRegLong(kValueName, static_cast<std::int32_t>(bits));
}

bool TPositionForm::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // Uses the same label as SetStatusText, so a hint replaces the text set there and does not
        // bring it back afterwards.
        statusLabel->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}
