/*
 * Builds small HTML pages from fixed text and the caller's file and topic names. The public
 * functions escape the names with Code, insert them in a body and pass it to Page, which uses the
 * title as both document title and heading.
 */
#include "HelpPages.h"

namespace {

QString Page(const QString& title, const QString& body)
{
    // Both values go in with one arg call, so a "%1" inside a file name in the body stays as it is
    // instead of being replaced by the title. The body is inserted as markup, so callers escape
    // what they put in it.
    return QStringLiteral("<html><head><title>%1</title></head><body>"
                          "<h2 style=\"color:#a01010\">%1</h2>%2</body></html>")
        .arg(title.toHtmlEscaped(), body);
}

QString Code(const QString& text) { return "<code>" + text.toHtmlEscaped() + "</code>"; }

}  // namespace

QString MissingTopicPage(const QString& helpFile, const QString& topic)
{
    return Page(QStringLiteral("Topic not found"),
                QStringLiteral("<p>The help file %1 has no topic %2.</p>"
                               "<p>The help file may belong to another version of the program. "
                               "Look for the subject in the <b>Contents</b>, the <b>Index</b> or "
                               "with <b>Search</b>.</p>")
                    .arg(Code(helpFile), Code(topic)));
}

QString DamagedTopicPage(const QString& helpFile, const QString& topic)
{
    return Page(QStringLiteral("Topic cannot be read"),
                QStringLiteral("<p>The topic %2 cannot be read from the help file %1: the file is "
                               "damaged or incomplete.</p>"
                               "<p>Please install the help file again.</p>")
                    .arg(Code(helpFile), Code(topic)));
}

QString UnreadableHelpFilePage(const QString& helpFile)
{
    return Page(QStringLiteral("Help file cannot be read"),
                QStringLiteral("<p>The file %1 cannot be read as a help file: it is damaged, "
                               "incomplete or not a compiled help file.</p>"
                               "<p>Please install the help file again.</p>")
                    .arg(Code(helpFile)));
}
