/*
 * Finds a picture for each tool button by trying four sources in turn: the desktop's icon theme,
 * the program's own SVG resources, the Qt style's standard pictures, and a character drawn as an
 * icon. EditorIconOf walks this chain, taking the names and fallbacks from one table entry per
 * button. Since the last source is drawn on the spot, the chain doesn't depend on an installed
 * theme.
 */
#include "EditorIcons.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

struct IconSource {
    const char* themeName;
    int standardPixmap;  // QStyle::StandardPixmap, or -1
    const char16_t* glyph;
};

// Entries with -1 have no picture from the style, so Cut, for instance, goes from the resource
// straight to its glyph.
IconSource SourceOf(EditorIcon icon)
{
    switch (icon) {
    case EditorIcon::New: return {"document-new", QStyle::SP_FileIcon, u"N"};
    case EditorIcon::Open: return {"document-open", QStyle::SP_DialogOpenButton, u"O"};
    case EditorIcon::Save: return {"document-save", QStyle::SP_DialogSaveButton, u"S"};
    case EditorIcon::Print: return {"document-print", -1, u"\u2399"};
    case EditorIcon::Cut: return {"edit-cut", -1, u"\u2702"};
    case EditorIcon::Copy: return {"edit-copy", -1, u"\u2398"};
    case EditorIcon::Paste: return {"edit-paste", -1, u"\u2397"};
    case EditorIcon::Undo: return {"edit-undo", -1, u"\u21B6"};
    case EditorIcon::Find: return {"edit-find", -1, u"\u2315"};
    case EditorIcon::Replace: return {"edit-find-replace", -1, u"\u21C4"};
    case EditorIcon::FindNext: return {"go-down-search", -1, u"\u2193"};
    case EditorIcon::Goto: return {"go-jump", -1, u"\u2192"};
    case EditorIcon::Font: return {"preferences-desktop-font", -1, u"A"};
    case EditorIcon::WordWrap: return {"format-text-wrap", -1, u"\u21B5"};
    case EditorIcon::Help: return {"help-contents", -1, u"?"};
    case EditorIcon::Exit: return {"application-exit", -1, u"\u2715"};
    }
    return {"", -1, u"?"};
}

QIcon GlyphIcon(const char16_t* glyph)
{
    QPixmap pixmap(32, 32);
    // A new pixmap's contents are undefined, so it is cleared before the glyph is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x20, 0x40, 0x80));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromUtf16(glyph));
    // The painter must let go of the pixmap before the icon takes its copy.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

QIcon EditorIconOf(EditorIcon icon, const QStyle* style)
{
    const IconSource source = SourceOf(icon);
    const QString name = QString::fromLatin1(source.themeName);
    QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull())
        return themed;
    // Our own pictures for the buttons whose glyphs few fonts carry.
    const QString own = QStringLiteral(":/sfeditor-icons/%1.svg").arg(name);
    if (QFile::exists(own))
        return QIcon(own);
    // Without a style this step is skipped and the glyph is used.
    if (source.standardPixmap >= 0 && style)
        return style->standardIcon(static_cast<QStyle::StandardPixmap>(source.standardPixmap));
    return GlyphIcon(source.glyph);
}
