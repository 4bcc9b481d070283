/*
 * Holds text lines with optional file data and serves them by index through the TOutputEntries
 * interface.
 */
#pragma once
// An output list for the savers and the printer, kept in a vector.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "output/OutputSave.h"

// Text() and Data() hand out views into the vector: an index must be below Count(), and a later
// Add() may move the entries and leave earlier results dangling.
class VectorEntries : public TOutputEntries {
public:
    VectorEntries() = default;
    VectorEntries(std::initializer_list<std::pair<std::string, std::optional<TSFListData>>> list) : entries(list) {}
    void Add(std::string text, std::optional<TSFListData> data = std::nullopt)
    {
        entries.emplace_back(std::move(text), data);
    }
    std::size_t Count() const override { return entries.size(); }
    std::string_view Text(std::size_t index) const override { return entries[index].first; }
    // Null marks a line that was added without data.
    const TSFListData* Data(std::size_t index) const override
    {
        return entries[index].second ? &*entries[index].second : nullptr;
    }

private:
    std::vector<std::pair<std::string, std::optional<TSFListData>>> entries;
};
