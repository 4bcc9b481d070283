#pragma once
// A generated tree for comparing searches: many small files and a few large ones in nested
// folders, in several text formats, with files that are not text, an empty file, a line longer
// than the line limit, a link whose file is gone and (where the test is not run by root) a file
// and a folder that cannot be read.

#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TempDir.h"

// The paths of a search tree's parts that a test may want to name.
struct SearchTree {
    std::string root;
    std::string gone;        // a link to a file that does not exist
    std::string unreadable;  // a file without read permission
};

inline SearchTree WriteSearchTree(const TempDir& dir, const std::string& folder, unsigned seed, int smallFiles = 240)
{
    std::mt19937 random(seed);
    const char* words[] = {"needle", "Needle", "NEEDLE", "needles", "_needle", "hay", "stack", "ne", "edle",
                           "neeedle", " ", " ", "\t", "\n", "\n", "\r\n", "x"};
    auto text = [&](std::size_t size) {
        std::string body;
        while (body.size() < size)
            body += words[random() % (sizeof words / sizeof *words)];
        return body;
    };
    const std::string base = folder + "/";
    for (int i = 0; i < smallFiles; ++i) {
        std::string name = base + "d" + std::to_string(i % 7) + (i % 3 ? "/e" + std::to_string(i % 4) : "") + "/f" +
                           std::to_string(i) + (i % 5 ? ".txt" : ".log");
        dir.Write(name, text(random() % 3000));
    }
    for (int i = 0; i < 4; ++i)
        dir.Write(base + "d" + std::to_string(i) + "/large" + std::to_string(i) + ".txt", text(400000 + random() % 400000));
    std::string wide = "\xFF\xFE";
    for (char c : text(20000))
        wide += std::string(1, c) + '\0';
    dir.Write(base + "d1/wide.txt", wide);
    dir.Write(base + "d2/empty.txt", "");
    dir.Write(base + "d3/logo.bin", std::string("\x01\x02needle\x03", 9));
    dir.Write(base + "d4/long.txt", "start\n" + std::string(9000, 'a') + " needle " + std::string(9000, 'b') + "\nneedle\n");

    SearchTree tree;
    tree.root = dir / folder;
    tree.gone = dir / (base + "d5/gone.txt");
    symlink((dir / (base + "nowhere.txt")).c_str(), tree.gone.c_str());
    tree.unreadable = dir.Write(base + "d6/closed.txt", "needle\n");
    chmod(tree.unreadable.c_str(), 0);
    dir.Write(base + "d0/shut/inside.txt", "needle\n");
    chmod((dir / (base + "d0/shut")).c_str(), 0);
    return tree;
}
