#include "outlist/EntryPainter.h"

#include <algorithm>
#include <cmath>

#include <QByteArrayView>
#include <QFontMetrics>
#include <QPainter>
#include <QStringDecoder>

#include "output/MarkedText.h"
#include "text/TextEncoding.h"

namespace {

// A line's own byte 1 to 4 is shown as the control picture of its value.
QString LineBytePicture(char byte)
{
    return QString(QChar(0x2400 + byte));
}

// Walks the marked text of a match or replacement entry from x: runs of printable bytes go to
// `draw(text, highlighted, x)`, which returns their width; a tab moves x to the next stop
// (measured from `left`); a line break (LF, or CR LF) that a replacement put into the line is
// drawn as its mark; other control bytes are not drawn. Returns the x reached.
template <typename Emit>
int WalkMarkedLine(std::string_view marked, int left, int x, int tabWidth, Emit draw)
{
    TMarkedTextReader reader(marked);
    TMarkedPiece piece;
    while (reader.Next(piece)) {
        if (piece.lineByte) {
            x += draw(LineBytePicture(piece.lineByte), piece.highlighted, x);
            continue;
        }
        std::string_view text = piece.text;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && static_cast<unsigned char>(text[i]) >= 32)
                continue;
            if (i > start)
                x += draw(DecodeEntryBytes(text.substr(start, i - start)), piece.highlighted, x);
            if (i < text.size() && text[i] == '\t' && tabWidth > 0)
                x = left + ((x - left) / tabWidth + 1) * tabWidth;
            else if (i < text.size() && text[i] == '\n')
                x += draw(QString(kLineBreakMark), piece.highlighted, x);
            start = i + 1;
        }
    }
    return x;
}

// A notice, error or location text as drawn: control bytes as their pictures.
QString VisibleText(std::string_view bytes)
{
    QString text = DecodeEntryBytes(bytes);
    for (QChar& c : text)
        if (c.unicode() < 32)
            c = QChar(0x2400 + c.unicode());
    return text;
}

QString LineNumberText(char kind, const TSFListData* data)
{
    if (kind != ekMatch)
        return {};
    return data ? QString::number(data->lineNo) : QStringLiteral("???");
}

// The relative luminance of a colour, 0 for black to 1 for white.
double Luminance(const QColor& colour)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ContrastingBand(const QColor& text)
{
    // Of a dark and a light grey, the one farther from the text; either leaves the text at
    // least as readable as on a plain black or white ground of the same side.
    const QColor dark(48, 48, 48);
    const QColor light(240, 240, 240);
    return ContrastRatio(text, dark) >= ContrastRatio(text, light) ? dark : light;
}

QString DecodeEntryBytes(std::string_view bytes)
{
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError())
        return text;
    text.resize(static_cast<qsizetype>(bytes.size()));
    QChar* out = text.data();
    for (char c : bytes) {
        auto u = static_cast<unsigned char>(c);
        *out++ = QChar(static_cast<char16_t>(Cp1252ToUnicode(u)));
    }
    return text;
}

TEntryPaintStyle MakePaintStyle(const TListAppearance& appearance, const QPalette& palette, QPaintDevice* device)
{
    TEntryPaintStyle style;
    style.textFont = appearance.font;
    style.highlightFont = appearance.font;
    style.selectedFont = appearance.font;
    style.selectedHighlightFont = appearance.font;
    style.selectedHighlightFont.setBold(true);
    style.canvasFont = appearance.font;
    style.background = ResolveColour(appearance.backgroundColour, palette);
    style.textColour = ResolveColour(appearance.normTextColour, palette);
    style.searchColour = ResolveColour(appearance.searchExprColour, palette);
    style.replColour = ResolveColour(appearance.replTextColour, palette);
    style.replBand = ContrastingBand(style.replColour);
    style.locationColour = ResolveColour(appearance.locationLineColour, palette);
    style.errorColour = ResolveColour(appearance.errorLineColour, palette);
    style.selectedBackground = palette.color(QPalette::Active, QPalette::Highlight);
    style.selectedText = palette.color(QPalette::Active, QPalette::HighlightedText);
    QFontMetrics metrics(appearance.font, device);
    int average = metrics.averageCharWidth();
    style.tabWidth = average > 0 ? (6 - 1) * average : 35;
    return style;
}

namespace {

// Places runs of text in bands, starting a new band where a run would cross `right`.
class BandFlow {
public:
    BandFlow(int right, int continuation) : right(right), continuation(continuation) { bands.emplace_back(); }

    // Places `text` at `x`; returns the x after it, which may lie in a later band.
    int Place(const QString& text, bool highlighted, int x, const QFontMetrics& metrics)
    {
        QString rest = text;
        for (;;) {
            if (right > 0 && x >= right && !bands.back().empty())
                x = NewBand();
            const int advance = metrics.horizontalAdvance(rest);
            if (right <= 0 || x + advance <= right) {
                bands.back().push_back({rest, x, highlighted});
                return x + advance;
            }
            const qsizetype fit = Fitting(rest, right - x, metrics, bands.back().empty());
            if (fit > 0)
                bands.back().push_back({rest.left(fit), x, highlighted});
            rest = rest.mid(fit);
            x = NewBand();
        }
    }

    std::vector<TEntryBand> bands;

private:
    int NewBand()
    {
        bands.emplace_back();
        return continuation;
    }

    // How many characters of `text` fit `room`: up to and with its last blank that fits when
    // there is one, else as many as fit; at least one when the band is still empty.
    static qsizetype Fitting(const QString& text, int room, const QFontMetrics& metrics, bool bandEmpty)
    {
        qsizetype low = 0, high = text.size();
        while (low < high) {
            const qsizetype middle = (low + high + 1) / 2;
            if (metrics.horizontalAdvance(text.left(middle)) <= room)
                low = middle;
            else
                high = middle - 1;
        }
        if (low > 0 && low < text.size() && text[low - 1].isHighSurrogate())
            --low;
        const qsizetype blank = low > 0 ? text.lastIndexOf(QChar(' '), low - 1) : -1;
        if (blank > 0)
            low = blank + 1;
        if (low == 0 && bandEmpty)
            low = text.size() > 1 && text[0].isHighSurrogate() ? 2 : 1;
        return low;
    }

    int right;
    int continuation;
};

}  // namespace

std::vector<TEntryBand> LayoutEntry(std::string_view entry, const TEntryPaintStyle& style, int width,
                                    QPaintDevice* device)
{
    if (entry.empty())
        return {TEntryBand()};
    const char kind = entry.front();
    const QFontMetrics textMetrics(style.textFont, device);
    if (!IsLineEntry(kind)) {
        BandFlow flow(width, style.tabWidth);
        flow.Place(VisibleText(entry.substr(1)), false, 0, QFontMetrics(style.canvasFont, device));
        return std::move(flow.bands);
    }
    const QFontMetrics spanMetrics(style.highlightFont, device);
    const int textLeft = style.lineNoWidth > 0 ? style.lineNoWidth + 4 : 0;
    BandFlow flow(width, textLeft > 0 ? textLeft : style.tabWidth);
    WalkMarkedLine(entry.substr(1), 0, textLeft, style.tabWidth, [&](const QString& text, bool highlighted, int at) {
        return flow.Place(text, highlighted, at, highlighted ? spanMetrics : textMetrics) - at;
    });
    return std::move(flow.bands);
}

void DrawEntry(QPainter& painter, const QRect& rect, std::string_view entry, const TSFListData* data, bool selected,
               const TEntryPaintStyle& style)
{
    // On the screen a row is one band however long the line: the list scrolls sideways.
    TEntryPaintStyle layoutStyle = style;
    if (selected) {
        layoutStyle.textFont = style.selectedFont;
        layoutStyle.highlightFont = style.selectedHighlightFont;
    }
    const std::vector<TEntryBand> bands = LayoutEntry(entry, layoutStyle, 0, painter.device());
    DrawEntryBand(painter, rect, entry, data, selected, style, bands.front(), true);
}

void DrawEntryBand(QPainter& painter, const QRect& rect, std::string_view entry, const TSFListData* data,
                   bool selected, const TEntryPaintStyle& style, const TEntryBand& band, bool first)
{
    if (entry.empty())
        return;
    const char kind = entry.front();
    painter.save();
    painter.fillRect(rect, selected ? style.selectedBackground : style.background);
    const QFontMetrics textMetrics(selected ? style.selectedFont : style.textFont, painter.device());
    const int baseline = rect.top() + textMetrics.ascent();
    const int x = rect.left();

    if (!IsLineEntry(kind)) {
        painter.setFont(style.canvasFont);
        painter.setPen(selected ? style.selectedText : kind == ekError ? style.errorColour : style.locationColour);
        for (const TEntryRun& run : band)
            painter.drawText(QPoint(x + run.x, baseline), run.text);
        painter.restore();
        return;
    }

    const QFont& textFont = selected ? style.selectedFont : style.textFont;
    const QFont& spanFont = selected ? style.selectedHighlightFont : style.highlightFont;
    const QColor& textColour = selected ? style.selectedText : style.textColour;
    const QColor& spanColour = selected ? style.selectedText : kind == ekMatch ? style.searchColour : style.replColour;
    const QFontMetrics spanMetrics(spanFont, painter.device());
    painter.setFont(textFont);
    if (style.lineNoWidth > 0) {
        painter.setPen(selected ? style.selectedText : style.locationColour);
        QString number = first ? LineNumberText(kind, data) : QString();
        if (!number.isEmpty()) {
            painter.setFont(style.canvasFont);
            painter.drawText(QPoint(x, baseline), number);
            painter.setFont(textFont);
        }
        const int rule = x + style.lineNoWidth + 1;
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(rule, rect.top(), rule, rect.bottom());
    }
    bool inSpan = false;
    painter.setPen(textColour);
    for (const TEntryRun& run : band) {
        if (run.highlighted != inSpan) {
            painter.setFont(run.highlighted ? spanFont : textFont);
            painter.setPen(run.highlighted ? spanColour : textColour);
            inSpan = run.highlighted;
        }
        const QFontMetrics& metrics = run.highlighted ? spanMetrics : textMetrics;
        if (run.highlighted && kind == ekReplacement && !selected)
            painter.fillRect(QRect(x + run.x, rect.top(), metrics.horizontalAdvance(run.text), rect.height()),
                             style.replBand);
        painter.drawText(QPoint(x + run.x, baseline), run.text);
    }
    painter.restore();
}

int EntryWidth(std::string_view entry, const TSFListData* /*data*/, const TEntryPaintStyle& style, QPaintDevice* device)
{
    if (entry.empty())
        return 0;
    const QFontMetrics textMetrics(style.textFont, device);
    if (!IsLineEntry(entry.front()))
        return textMetrics.horizontalAdvance(VisibleText(entry.substr(1)));
    const QFontMetrics spanMetrics(style.selectedHighlightFont, device);
    int x = style.lineNoWidth > 0 ? style.lineNoWidth + 4 : 0;
    // Measured with the wider of the two highlight fonts, so that a selected row fits as well.
    return WalkMarkedLine(entry.substr(1), 0, x, style.tabWidth, [&](const QString& text, bool highlighted, int) {
        return (highlighted ? spanMetrics : textMetrics).horizontalAdvance(text);
    });
}
