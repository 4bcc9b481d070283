#pragma once
// Modules (the program and the shared libraries it has loaded) by handle: a handle is what
// dlopen returns, and stays valid while the module is loaded.

using ModuleHandle = void*;

// The running program itself.
ModuleHandle ProgramModule();
// The loaded module that holds `address` (code or data), or null.
ModuleHandle ModuleOfAddress(const void* address);
// The address of `symbol` when the module itself defines it (not one of the modules it
// depends on, nor any other module of the process), else null.
void* OwnSymbol(ModuleHandle module, const char* symbol);
