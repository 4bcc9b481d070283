#pragma once
// The pages the viewer shows in place of a topic it cannot show.

#include <QString>

// The topic is not in the help file.
QString MissingTopicPage(const QString& helpFile, const QString& topic);
// The topic is listed in the help file but its data cannot be read.
QString DamagedTopicPage(const QString& helpFile, const QString& topic);
// The file cannot be read as a help file at all.
QString UnreadableHelpFilePage(const QString& helpFile);
