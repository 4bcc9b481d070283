#pragma once
// ITIRCL.DLL: full-text search over the topics of a compiled help file. Opening a help file
// reads every topic (through ITSS.DLL) and indexes its words; a search lists the topics that
// hold every word of a query, best first (most occurrences; a word of the title counts ten),
// with their titles.
//
// Words are runs of letters, digits and '_' (bytes above 127 count as letters, so UTF-8 words
// stay whole); letters A-Z match either case. Tags, style sheets and scripts are not text.
// A query word that ends in '*' matches every word that begins with it ("regul*").

#define ITIRCL_API __attribute__((visibility("default")))

extern "C" {

struct ItirclIndex;

// Indexes the topics of the help file `path`. Null when it cannot be opened; errno from the
// storage (ENOENT, EACCES, EINVAL...). Topics that cannot be read are left out.
ITIRCL_API ItirclIndex* ItirclOpen(const char* path);
ITIRCL_API void ItirclClose(ItirclIndex* index);

// Calls `visit` once per topic that holds every word of `query`, best first: the topic's path
// in the help file ("/HTML_Files/Commit_window.htm") and its title. Returns the number of
// topics found (0 for a query without words), or -1 without an index.
typedef void (*ItirclVisitor)(const char* topicPath, const char* title, void* context);
ITIRCL_API int ItirclSearch(ItirclIndex* index, const char* query, ItirclVisitor visit, void* context);

}  // extern "C"
