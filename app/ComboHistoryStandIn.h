#pragma once
// Combo-box histories until the shared ones take their place.

#include <vector>

class QComboBox;

void LoadComboHistory(QComboBox* combo, const char* valueName, std::vector<char>& buffer, bool keyIsOpen);
void SaveComboHistory(QComboBox* combo, const char* valueName, std::vector<char>& buffer, bool keyIsOpen);
void AddToComboHistory(QComboBox* combo, bool ignoreCase);
