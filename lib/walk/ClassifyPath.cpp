/*
 * Judges a path's text before asking stat.
 */
#include "walk/ClassifyPath.h"

#include <sys/stat.h>

#include "platform/WildcardMatch.h"

int ClassifyPath(const char* path)
{
    if (!path || !*path)
        return 0;
    if (HasWildcards(path))
        return 3;
    struct stat status {};
    // Any failure, even a denied directory search, gives 0.
    if (stat(path, &status) != 0)
        return 0;
    return S_ISDIR(status.st_mode) ? 1 : 2;
}
