#pragma once
// Folders and names the running programs meet at: the folder for temporary files, the user's
// private runtime folder, and the local socket on which the program takes the command message
// of a handed-over search text.

#include <string>

// $TMPDIR when it is set to an absolute path, else "/tmp"; no trailing slash.
std::string TemporaryFolder();

// $XDG_RUNTIME_DIR when it is set to an absolute path, else the folder for temporary files.
std::string RuntimeFolder();

// True when RuntimeFolder() is the user's private folder rather than the shared temporary one.
bool RuntimeFolderIsPrivate();

// $HOME when set, else the user's home folder from the password file, else "/".
std::string HomeFolder();

// The user's folder for state kept between runs: $XDG_STATE_HOME when it is set to an absolute
// path, else ~/.local/state.
std::string StateFolder();

// "Sifton-" and the user id, in the runtime folder.
std::string CommandSocketPath();

// $XDG_DATA_HOME/Marrowby/Sifton/editors (~/.local/share/... by default): where the editor
// choice of a user who may not write the program's folder is kept, as links. "" without a home.
std::string PerUserEditorFolder();

// $XDG_STATE_HOME/Marrowby/Sifton (~/.local/state/... by default): the user's state the
// programs keep, such as the installation checker's log. "" without a home.
std::string UserStateFolder();

// The one line of the command message that hands over the search text in file `number`.
std::string CommandMessageLine(long number);
