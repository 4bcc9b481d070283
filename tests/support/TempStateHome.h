#pragma once
// The per-user state of one test: XDG_STATE_HOME points at a fresh temporary folder, so that the
// records of replacement runs go there; the old value is put back when the object goes.

#include <optional>
#include <string>

#include "TempDir.h"

class TempStateHome {
public:
    TempStateHome();
    ~TempStateHome();
    TempStateHome(const TempStateHome&) = delete;
    TempStateHome& operator=(const TempStateHome&) = delete;

    const TempDir& Dir() const { return dir; }

private:
    TempDir dir;
    std::optional<std::string> saved;
};
