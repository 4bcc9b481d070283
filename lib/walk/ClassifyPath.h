#pragma once
// What a path names: 0 nothing (empty, null or not found), 1 a directory, 2 anything else that
// exists (a file), 3 a wildcard path (it holds '*' or '?'; the file system is not asked).
// Links are followed.

int ClassifyPath(const char* path);
