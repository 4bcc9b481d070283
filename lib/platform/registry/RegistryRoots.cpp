/*
 * Translates root numbers to names and back through one table, whose order must follow RegRoot
 * because the root number is the index.
 */
#include "platform/registry/RegistryRoots.h"

#include "platform/registry/RegistryTree.h"

namespace {

const char* const kRootNames[kRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                            "HKEY_USERS"};

}  // namespace

const char* RegRootName(int root) { return root >= 0 && root < kRootCount ? kRootNames[root] : ""; }

int RegRootByName(std::string_view name)
{
    for (int root = 0; root < kRootCount; ++root)
        if (SameRegName(name, kRootNames[root]))
            return root;
    return -1;
}
