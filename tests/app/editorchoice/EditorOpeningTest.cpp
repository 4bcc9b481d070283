// Opening a listed file in the chosen editor: the programs and arguments each kind starts,
// the editor library's binding and its messages, the settings' messages.
#include <cstdlib>
#include <fstream>
#include <optional>

#include <QMessageBox>

#include "editorchoice/EditorKinds.h"
#include "EditorHandoffFixture.h"
#include "editorchoice/EditorOpening.h"
#include "ModalAction.h"
#include "UrlCatcher.h"
#include "platform/SpawnDetached.h"

namespace {

// Lets one test go through several editors. Reset stores another choice and brings the hand-off
// back to its starting state, OpenLine opens a file at a fixed match, and WriteVim makes a program
// that answers the questions put to a Vim and records any other start.
class EditorOpening : public EditorHandoffTest {
protected:
    void Reset(int kind, const std::string& editorPath, const std::string& alternateName = "")
    {
        // The library is unloaded while the state still describes the binding. The state is then
        // replaced, because an opening after a mere unloading reports the unloaded library instead
        // of binding again.
        UnloadEditorLibrary(nullptr);
        editorHandoff = TEditorHandoffState();
        StoreEditor(kind, editorPath, alternateName);
        boxes.Clear();
    }
    static void OpenLine(const std::string& path)
    {
        OpenInEditor(nullptr, path.c_str(), "needle", 0, 7, 4, 6, 0);
    }
    // A stand-in Vim: --serverlist lists `servers` (or fails, for a Vim without the
    // client-server feature), --version starts with `version`; any other start records its
    // arguments as WriteRecorder's program does.
    std::string WriteVim(const std::string& relative, bool clientServer, const std::string& servers,
                         const std::string& version)
    {
        const std::string path = dir / relative;
        // Without the client-server feature "exit 1" comes before the printf, so the question
        // fails and prints nothing. The servers are printf's format, so a "\n" written in a case
        // becomes a line feed when the script runs; the version goes through %s unchanged. The
        // record is renamed into place when complete, so a waiting test cannot read half of it.
        dir.Write(relative, "#!/bin/sh\ncase \"$1\" in\n"
                            "--serverlist) " + std::string(clientServer ? "" : "exit 1; ") + "printf '" + servers +
                                "'; exit 0;;\n"
                            "--version) printf '%s\\n' '" + version + "'; exit 0;;\n"
                            "esac\n"
                            "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\n"
                            "/bin/mv \"$0.part\" \"$0.args\"\n");
        chmod(path.c_str(), 0755);
        return path;
    }
};

// Sets an environment variable for a scope, or unsets it (null value); puts it back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name)
    {
        // The old value is copied, since a later setenv may overwrite the text getenv points to.
        // The optional tells a variable that was unset from one that was set but empty.
        if (const char* old = getenv(name))
            previous = old;
        // setenv copies the text, so a caller may pass the characters of a temporary string.
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { previous ? setenv(name, previous->c_str(), 1) : unsetenv(name); }

private:
    // Kept as a pointer, so the name has to outlive the object; a string literal does.
    const char* name;
    std::optional<std::string> previous;
};

// The Vim command for the match that OpenLine passes. Vim counts columns from 1, so offset 4
// becomes column 5, and the last of six characters is in column 4 + 6 = 10. The two marks bound
// that range and "gv" selects it.
constexpr const char* kVimCommand =
    "+call cursor(7,5)|call setpos(\"'<\",[0,7,5,0])|call setpos(\"'>\",[0,7,10,0])|exe \"normal! gv\"";

TEST_F(EditorOpening, EachKindStartsItsEditorWithTheFileAsOneArgumentWhateverItsName)
{
    const std::string recorder = WriteRecorder("bin/editor");
    const std::string terminal = WriteRecorder("term/x-terminal-emulator");
    // A terminal Vim without the client-server feature, on a desktop without a display.
    const std::string vim = WriteVim("vim/vim", false, "", "VIM - Vi IMproved 9.0 Huge version without GUI.");
    // With no display, Vim has to go into the terminal emulator, which makes the terminal the
    // program that gets recorded.
    ScopedEnv noDisplay("DISPLAY", nullptr), noWayland("WAYLAND_DISPLAY", nullptr);
    const std::string oldPath = getenv("PATH");
    setenv("PATH", (dir / "term:" + oldPath).c_str(), 1);
    const std::string vimCommand = kVimCommand;
    struct Kind {
        int kind;
        const char* library;  // built as, linked to the active name
        std::string editor;
        std::function<std::vector<std::string>(const std::string&)> expected;
        // The program whose record the test waits for. For Vim it is the terminal: as a recorder
        // it only notes its arguments and never runs the Vim named after "-e".
        std::string startedProgram;
    };
    // Other starts the program directly with the file alone and has no library. The three kinds
    // after it put the line in front as "+7", and Vim gets its command and then "--", which ends
    // the options before the file.
    const std::vector<Kind> kinds = {
        {Other, nullptr, recorder, [&](const std::string& f) { return std::vector<std::string>{recorder, f}; }, recorder},
        {Lemmy, "SFLemmy.dll", recorder,
         [&](const std::string& f) { return std::vector<std::string>{recorder, "+7", f}; }, recorder},
        {WinEdit, "SFWinEdt.dll", recorder,
         [&](const std::string& f) { return std::vector<std::string>{recorder, "+7", f}; }, recorder},
        {TextPad, "SFTxtPad.dll", recorder,
         [&](const std::string& f) { return std::vector<std::string>{recorder, "+7", f}; }, recorder},
        {Vim, "SFVim.dll", vim,
         [&](const std::string& f) { return std::vector<std::string>{terminal, "-e", vim, vimCommand, "--", f}; },
         terminal},
    };
    // A shell on the way would split, expand or run parts of these names, and the recorded
    // arguments would no longer match. The quotes also catch a command line that is put together
    // as text and taken apart again.
    const char* names[] = {"plain.txt", "with blank.txt", "quote\"s'.txt", "$(touch owned).txt", "-dash.txt",
                           "semi;colon.txt"};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(EditorNameOf(kind.kind));
        // The alternate name matters for Other, which shows a message when no name is stored; the
        // check for no messages below would then fail.
        Reset(kind.kind, kind.editor, "Recorder");
        ProgramFolderWith(kind.library ? std::vector<std::pair<std::string, std::string>>{{"SFEditor.dll", kind.library}}
                                       : std::vector<std::pair<std::string, std::string>>{});
        for (const char* name : names) {
            SCOPED_TRACE(name);
            const std::string file = dir.Write(std::string("files/") + name, "text\n");
            OpenLine(file);
            EXPECT_EQ(RecordedArguments(kind.startedProgram), kind.expected(file));
        }
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
        // symlink fails on a name that exists, so the link and the folder go before the next kind.
        // Other made no link, and its failing unlink does no harm.
        unlink((dir / "program/SFEditor.dll").c_str());
        rmdir((dir / "program").c_str());
    }
    setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(EditorOpening, VimReusesItsServerPrefersTheGraphicalVimAndSaysWhenItCannotShowTheFile)
{
    const std::string file = dir.Write("files/a b.txt", "text\n");
    const std::string noGui = "VIM - Vi IMproved 9.0 (2022 Jun 28) Huge version without GUI.";
    const std::string withGui = "VIM - Vi IMproved 9.0 (2022 Jun 28) Huge version with GTK3 GUI.";
    struct Case {
        const char* name;
        bool clientServer;
        std::string servers;
        std::string version;
        bool gvim, terminal, display;
        std::string started;  // "vim", "gvim", "term" or "" (a message instead)
        std::vector<std::string> arguments;  // after the program's own path
    };
    // The cases walk down the order of preference: a running server named SIFTON, an installed
    // gvim, the chosen Vim's own GUI, then a terminal. A server list that holds only OTHER does
    // not count as ours. The graphical choices need a display: in the fourth and sixth cases gvim
    // is installed but passed over for lack of one, and the sixth has no terminal either, so only
    // a message is left.
    const std::vector<Case> cases = {
        {"our server runs: it takes the file, wherever Vim is", true, "GVIM\\nSIFTON\\n", noGui, true, true, true,
         "vim", {"--servername", "SIFTON", "--remote-silent", kVimCommand, file}},
        {"a graphical Vim is installed", true, "", noGui, true, true, true,
         "gvim", {"-g", "--servername", "SIFTON", "--remote-silent", kVimCommand, file}},
        {"the chosen Vim has a GUI", true, "OTHER\\n", withGui, false, true, true,
         "vim", {"-g", "--servername", "SIFTON", "--remote-silent", kVimCommand, file}},
        {"no display: a terminal Vim as our server", true, "", withGui, true, true, false,
         "term", {"-e", "VIM", "--servername", "SIFTON", kVimCommand, "--", file}},
        {"no client-server feature: a plain terminal Vim", false, "", noGui, false, true, true,
         "term", {"-e", "VIM", kVimCommand, "--", file}},
        {"neither a graphical Vim nor a terminal", false, "", noGui, true, false, false, "", {}},
    };
    const std::string oldPath = getenv("PATH");
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the stand-ins are along PATH, so that this machine's own programs play no part.
        const std::string bin = "bin" + std::to_string(++round);
        const std::string vim = WriteVim(bin + "/vim", c.clientServer, c.servers, c.version);
        const std::string gvim = c.gvim ? WriteRecorder(bin + "/gvim") : "";
        const std::string terminal = c.terminal ? WriteRecorder(bin + "/x-terminal-emulator") : "";
        ASSERT_EQ(symlink("/bin/mv", (dir / (bin + "/mv")).c_str()), 0);  // the recorders' one tool
        ScopedEnv path("PATH", (dir / bin).c_str());
        ScopedEnv display("DISPLAY", c.display ? ":97" : nullptr), wayland("WAYLAND_DISPLAY", nullptr);
        Reset(Vim, vim);
        ProgramFolderWith({{"SFEditor.dll", "SFVim.dll"}});

        QString message;
        // The box is modal and would hold up OpenLine, so the code that reads and accepts it is
        // arranged before the call.
        if (c.started.empty())
            OnNextModal<QMessageBox>([&](QMessageBox* box) {
                message = box->windowTitle() + "|" + box->text();
                box->accept();
            });
        OpenLine(file);
        if (c.started.empty()) {
            EXPECT_EQ(message.toStdString(),
                      "Sifton|No terminal emulator (x-terminal-emulator) to run " + vim +
                          " in, and no graphical Vim (gvim) to show the file instead.\nInstall either of them, or "
                          "choose another editor through the menu item Options|Choose text editor");
            // Editors run on their own after OpenLine returns. One started by mistake needs a
            // moment to write its record, or the check below would pass too early.
            QTest::qWait(200);
            // An empty path means this case did not install that program, so there is no record to
            // look for.
            for (const std::string& program : {vim, gvim, terminal})
                EXPECT_FALSE(program.empty() ? false : std::ifstream(program + ".args").good()) << program;
        } else {
            const std::string program = c.started == "vim" ? vim : c.started == "gvim" ? gvim : terminal;
            std::vector<std::string> expected{program};
            // The table is built before the rounds create their folders, so "VIM" in it holds the
            // place of this round's path.
            for (const std::string& argument : c.arguments)
                expected.push_back(argument == "VIM" ? vim : argument);
            EXPECT_EQ(RecordedArguments(program), expected);
        }
        unlink((dir / "program/SFEditor.dll").c_str());
        rmdir((dir / "program").c_str());
    }
    EXPECT_EQ(std::string(getenv("PATH")), oldPath);
}

TEST_F(EditorOpening, NoEditorHandsTheFileToTheDesktop)
{
    UrlCatcher desktop({"file"});
    Reset(NoEditor, "");
    const std::string file = dir.Write("a b.txt", "x\n");
    OpenLine(file);
    // Stops the test when nothing was caught, since the next line reads the first element.
    ASSERT_EQ(desktop.opened.size(), 1);
    // toLocalFile undoes the URL's encoding, so the blank in the name compares equal to the one on
    // disk.
    EXPECT_EQ(desktop.opened[0].toLocalFile().toStdString(), file);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(EditorOpening, TheLibraryBindingTellsWhatIsWrongAndLaterSaysItIsUnloaded)
{
    const std::string recorder = WriteRecorder("bin/editor");
    const std::string file = dir.Write("f.txt", "x\n");
    const std::string unloaded = "The default editor DLL has been unloaded. Have you selected a different editor "
                                 "during this session?\n****Please shut down Sifton and restart it";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> libraries;
        std::string first;  // the first opening's message
    };
    // The first case leaves the program folder empty. In the second a library is found under the
    // active name but lacks a required function.
    const std::vector<Case> cases = {
        {"no library", {},
         "Sifton cannot find the DLL (SFEditor.dll) for its current associated editor (Built-in editor). Without the "
         "DLL, it cannot open this file\nYou should quit Sifton now and move the required DLL into the Sifton "
         "directory"},
        {"a function missing", {{"SFEditor.dll", "libPartialEditorLibrary.so"}},
         "The editor library \"" + dir / "program/SFEditor.dll" +
             "\" does not have the function Ed_CanClose that every editor library must have. It is not used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case as a new session; otherwise the second case would only repeat the
        // message about the unloaded library.
        Reset(BuiltIn, "");
        ProgramFolderWith(c.libraries);
        OpenLine(file);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.first});
        // A library that was found but turned down must not stay held.
        EXPECT_FALSE(EditorLibraryHeld());
        boxes.Clear();
        // The failed binding is remembered: the second opening does not try again and asks for a
        // restart instead.
        OpenLine(file);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{unloaded});
        // With no library held, no editor can object to closing, so the program may still end.
        EXPECT_TRUE(CanCloseEditor());
        for (const auto& library : c.libraries)
            unlink((dir / "program/" + library.first).c_str());
        rmdir((dir / "program").c_str());
    }
}

TEST_F(EditorOpening, ALibraryOfAnotherEditorIsReportedAndStillOpensTheFile)
{
    const std::string recorder = WriteRecorder("bin/editor");
    const std::string file = dir.Write("f.txt", "x\n");
    Reset(BuiltIn, recorder);
    // The stored kind is the built-in editor, while the active name leads to Lemmy's library; this
    // is the mismatch the message reports.
    ProgramFolderWith({{"SFEditor.dll", "SFLemmy.dll"}});
    OpenLine(file);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{
                  "The editor DLLs are out of sync. Sifton thinks it should be using the Built-in editor DLL "
                  "(BltinEd.dll), but the current editor DLL (SFEditor.dll) is for Lemmy.\nPlease select Lemmy again "
                  "from the menu option 'Options|Choose text editor'\nYou might have overwritten your copy of the "
                  "Built-in editor DLL, in which case you may download it again from the Marrowby Pty Ltd web site "
                  "(see menu Help|About)"});
    // The "+7" shows that Lemmy's library did the opening, with the program path stored for the
    // built-in kind.
    EXPECT_EQ(RecordedArguments(recorder), (std::vector<std::string>{recorder, "+7", file}));
    // The next opening calls the library alone.
    boxes.Clear();
    // The mismatch is reported at the first opening only, so this one has to stay silent.
    OpenLine(file);
    EXPECT_EQ(RecordedArguments(recorder), (std::vector<std::string>{recorder, "+7", file}));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(EditorOpening, TheOtherEditorsSettingsAreCheckedBeforeAnythingStarts)
{
    const std::string recorder = WriteRecorder("bin/editor");
    const std::string notAProgram = dir.Write("notes.txt", "not a program\n");
    const std::string file = dir.Write("f.txt", "x\n");
    const std::string hint = "\n***Please select the default editor through the menu item Options|Choose text editor***";
    struct Case {
        const char* name;
        std::string path, alternateName;
        std::vector<std::string> messages;
        bool starts;
    };
    // A missing name costs only a message, and the editor still starts. A missing or stale path
    // stops the opening, as there is nothing to start.
    const std::vector<Case> cases = {
        {"no name", recorder, "",
         {"You have chosen to use an alternate editor, but Sifton cannot ascertain the name of this editor" + hint},
         true},
        {"no path", "", "Tool", {"Cannot find path to the default Tool editor" + hint}, false},
        {"path gone", dir / "gone", "Tool",
         {"The path stored in the Registry to the default Tool editor does not exist (" + dir / "gone)" + hint},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(Other, c.path, c.alternateName);
        OpenLine(file);
        EXPECT_EQ(boxes.Texts(), c.messages);
        if (c.starts) {
            EXPECT_EQ(RecordedArguments(recorder), (std::vector<std::string>{recorder, file}));
        }
    }
    // The path exists, so it passes the check that stopped "path gone"; the failure comes only
    // when the file is to be started.
    Reset(Other, notAProgram, "Tool");
    OpenLine(file);
    ASSERT_EQ(boxes.Count(), 1u);
    // rfind with position 0 finds the text only at the very start, so the rest of the message is
    // left open. Both paths appear in quotes, which keeps blanks in them readable.
    EXPECT_EQ(boxes.Texts()[0].rfind("Could not activate the default editor (Tool). The command was:\n   \"" +
                                          notAProgram + "\" \"" + file + "\"",
                                      0),
              0u)
        << boxes.Texts()[0];
}

}  // namespace
