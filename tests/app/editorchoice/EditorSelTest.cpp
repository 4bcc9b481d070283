// The editor selection dialog: its messages, the libraries it switches by renaming them in a
// writable folder and by per-user links where the program's folder may not be written.
#include <sys/mount.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "EditorHandoffFixture.h"
#include "PackageDatabase.h"
#include "editorchoice/EditorKinds.h"
#include "editorchoice/EditorLibrarySwitch.h"
#include "editorchoice/EditorOpening.h"
#include "editorchoice/EditorSel.h"
#include "platform/PackageOwner.h"
#include "platform/SpawnDetached.h"

namespace {

// Tells files apart by identity instead of name: a rename within one file system keeps the inode
// number, while a copy gets a new one. 0 means that nothing is there, so a comparison with 0u
// checks that a name is gone.
ino_t Inode(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Follows links to the file at their end, which shows the library a per-user link leads to. Empty
// when the path does not resolve.
std::string RealPath(const std::string& path)
{
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// Drives the selection dialog through its widgets as a user would. Switch runs a whole change of
// editor, while Dialog, Choose and TypePath let a test stop between the steps and look at the
// fields. The program folders hold copies of the libraries, so the tests can follow each file by
// its inode number.
class EditorSel : public EditorHandoffTest {
protected:
    // The editors on the PATH are the test's own: none unless a test puts one there.
    void SetUp() override
    {
        // The base class comes first, because the folder for PATH is made in the temporary folder
        // it prepares.
        EditorHandoffTest::SetUp();
        const char* previous = getenv("PATH");
        savedPath = previous ? previous : "";
        // The stand-in editors move their record into place with mv.
        const std::string path = dir.MakeDir("path");
        std::filesystem::create_symlink("/bin/mv", path + "/mv");
        // A Vim installed on the machine is now out of reach, so whether the message about a
        // missing Vim appears depends on the test alone.
        setenv("PATH", path.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", savedPath.c_str(), 1);
        EditorHandoffTest::TearDown();
    }
    std::string savedPath;

    // A program folder holding copies of the build's libraries under the given names.
    std::string CopiesIn(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& names)
    {
        // Copies instead of links: the dialog renames these files, and each needs an inode number
        // of its own to be recognised afterwards.
        for (const auto& [name, built] : names)
            std::filesystem::copy_file(std::string(SIFTON_BUILD_DIR) + "/" + built, folder + "/" + name);
        SetEditorProgramFolder(folder);
        return folder;
    }
    std::unique_ptr<TfrmEditorSel> Dialog()
    {
        // Drops the kind remembered from an earlier step, so that the dialog starts from the
        // stored settings.
        editorHandoff.editorKind = kKindUnknown;
        auto dialog = std::make_unique<TfrmEditorSel>(nullptr);
        dialog->show();
        return dialog;
    }
    // Button ids are one lower than the kinds. click() runs the connected code before it returns,
    // so a message caused by the choice is already recorded.
    static void Choose(TfrmEditorSel& dialog, int kind) { dialog.editorButtons->button(kind - 1)->click(); }
    static void TypePath(QLineEdit* edit, const std::string& text)
    {
        edit->setFocus();
        // Selecting the old text makes the typed text replace it. An empty text sends no key at
        // all, so the field then keeps what it held.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    // Chooses `kind` with `path` and presses OK; returns whether the dialog closed with OK.
    bool Switch(int kind, const std::string& path)
    {
        auto dialog = Dialog();
        Choose(*dialog, kind);
        // The path field is disabled for the built-in editor, which has no program of its own to
        // name.
        if (kind != BuiltIn)
            TypePath(dialog->edEditorPath, path);
        dialog->btnOK->click();
        // The dialog is shown without a loop of its own, so its result can be read right after the
        // click. When OK is refused the dialog stays visible and the result is still Rejected,
        // which gives false.
        return dialog->result() == QDialog::Accepted && !dialog->isVisible();
    }
    static std::string VimMessage() { return "Sifton could not find the OLE-enabled version of VIM. For best compatibility "
                                      "with Sifton we recommend you get this version from the VIM site "
                                      "(https://www.vim.org/). In the meantime please enter the path to the non-OLE "
                                      "version"; }
};

TEST_F(EditorSel, SwitchingRenamesTheLibrariesInTheirOwnFolder)
{
    const std::string recorder = WriteRecorder("bin/editor");
    const std::string p = CopiesIn(dir.MakeDir("program"), {{"SFEditor.dll", "SFEditor.dll"}, {"SFVim.dll", "SFVim.dll"}});
    // Taken before the switch, so that each file can be recognised under its new name.
    const ino_t builtIn = Inode(p + "/SFEditor.dll"), vim = Inode(p + "/SFVim.dll");
    StoreEditor(BuiltIn, "");

    ASSERT_TRUE(Switch(::Vim, recorder));
    // No Vim is registered or on PATH, so the choice brings this message; the typed path is
    // accepted all the same.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{VimMessage()});
    // The active library steps back to its own name, BltinEd.dll, and SFVim.dll takes over the
    // active name. As this is a rename and not a copy, the name SFVim.dll is gone.
    EXPECT_EQ(Inode(p + "/BltinEd.dll"), builtIn);
    EXPECT_EQ(Inode(p + "/SFEditor.dll"), vim);
    EXPECT_EQ(Inode(p + "/SFVim.dll"), 0u);
    EXPECT_EQ(ReadEditorKind(false), ::Vim);
    EXPECT_EQ(std::string(DefaultEditorPath()), recorder);

    boxes.Clear();
    // The way back undoes both renames, so the folder ends with the names it began with.
    ASSERT_TRUE(Switch(BuiltIn, ""));
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
    EXPECT_EQ(Inode(p + "/SFEditor.dll"), builtIn);
    EXPECT_EQ(Inode(p + "/SFVim.dll"), vim);
    EXPECT_EQ(Inode(p + "/BltinEd.dll"), 0u);
    EXPECT_EQ(ReadEditorKind(false), BuiltIn);
}

TEST_F(EditorSel, AReadOnlyProgramFolderIsLeftAloneAndTheChoiceHoldsForTheUser)
{
    const std::string recorder = WriteRecorder("bin/editor");
    const std::string p = dir.MakeDir("program");
    // Permission bits do not stop the superuser, but a read-only file system does. The mount comes
    // before the copies, since it would hide files already in the folder. A user who may not mount
    // gets a folder with mode 0555 instead.
    const bool mounted = mount("tmpfs", p.c_str(), "tmpfs", 0, "size=64m") == 0;
    if (!mounted && geteuid() == 0)
        GTEST_SKIP() << "the superuser writes every folder, and no read-only file system can be mounted here";
    CopiesIn(p, {{"SFEditor.dll", "SFEditor.dll"}, {"SFVim.dll", "SFVim.dll"}});
    const ino_t builtIn = Inode(p + "/SFEditor.dll"), vim = Inode(p + "/SFVim.dll");
    // Made read-only only now, after the libraries have been copied in.
    if (mounted)
        ASSERT_EQ(mount(nullptr, p.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    else
        chmod(p.c_str(), 0555);
    StoreEditor(BuiltIn, "");
    const std::string user = PerUserEditorFolder();

    EXPECT_TRUE(Switch(::Vim, recorder));
    EXPECT_EQ(Inode(p + "/SFEditor.dll"), builtIn);
    EXPECT_EQ(Inode(p + "/SFVim.dll"), vim);
    // The search has to prefer the user's folder, because the program's folder still holds a file
    // with the same name.
    EXPECT_EQ(FindEditorLibrary(kActiveEditorLibrary), user + "/SFEditor.dll");
    // The links give the user the arrangement that renaming would have made: the active name leads
    // to Vim's library, and BltinEd.dll leads to the file still called SFEditor.dll in the
    // program's folder.
    EXPECT_EQ(RealPath(user + "/SFEditor.dll"), p + "/SFVim.dll");
    EXPECT_EQ(RealPath(user + "/BltinEd.dll"), p + "/SFEditor.dll");

    boxes.Clear();
    EXPECT_TRUE(Switch(BuiltIn, ""));
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
    // Compared by real path, so it does not matter whether the search answers with a link or with
    // the program's own file.
    EXPECT_EQ(RealPath(FindEditorLibrary(kActiveEditorLibrary)), p + "/SFEditor.dll");
    EXPECT_EQ(RealPath(FindEditorLibrary("SFVim.dll")), p + "/SFVim.dll");
    EXPECT_EQ(Inode(p + "/SFVim.dll"), vim);

    // The temporary folder cannot be cleared while this part is mounted or write-protected.
    // MNT_DETACH takes the mount away even if a file in it is still in use.
    if (mounted)
        umount2(p.c_str(), MNT_DETACH);
    else
        chmod(p.c_str(), 0755);
}

TEST_F(EditorSel, ALibraryInTheWayIsMovedAsideOrReplacedByTheNewerFile)
{
    const std::string recorder = WriteRecorder("bin/editor");
    const std::string here = dir.MakeDir("current");
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The current folder is moved away from the program's folder, so a file set aside under a
    // relative name would turn up here and be noticed.
    ASSERT_EQ(chdir(here.c_str()), 0);
    for (bool inTheWayIsNewer : {true, false}) {
        SCOPED_TRACE(inTheWayIsNewer ? "the file in the way is newer" : "the file in the way is older");
        // The round before left its files renamed, and copy_file fails on a name that exists.
        std::filesystem::remove_all(dir / "program");
        const std::string p = CopiesIn(dir.MakeDir("program"), {{"SFEditor.dll", "SFEditor.dll"}, {"SFVim.dll", "SFVim.dll"}});
        const std::string inTheWay = dir.Write("program/BltinEd.dll", "an old copy");
        // The first entry leaves the access time alone, the second sets the modification time.
        // 4000000000 seconds is a moment in 2096, later than the fresh copies; 1000 seconds is
        // early in 1970, older than them.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {inTheWayIsNewer ? 4000000000 : 1000, 0}};
        utimensat(AT_FDCWD, inTheWay.c_str(), times, 0);
        const ino_t active = Inode(p + "/SFEditor.dll"), old = Inode(inTheWay), vim = Inode(p + "/SFVim.dll");
        editorHandoff = TEditorHandoffState();
        // Starts as true, so the false expected below must have been written by the call.
        bool unloaded = true;
        ASSERT_TRUE(SwitchEditorLibraries(BuiltIn, ::Vim, &unloaded));
        EXPECT_FALSE(unloaded);
        EXPECT_EQ(Inode(p + "/SFEditor.dll"), vim);
        // A newer file in the way keeps the name BltinEd.dll, and the active library goes to the
        // stale name. An older one gives way: the active library takes its name, and nothing is
        // set aside.
        EXPECT_EQ(Inode(p + "/BltinEd.dll"), inTheWayIsNewer ? old : active);
        // Moved aside in its own folder, never into the folder the program was started from.
        EXPECT_EQ(Inode(p + "/" + kStaleEditorLibrary), inTheWayIsNewer ? active : 0u);
        EXPECT_FALSE(std::filesystem::exists(here + "/" + kStaleEditorLibrary));
    }
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
    // The current folder belongs to the whole process, so later tests would otherwise run in a
    // folder that is gone.
    ASSERT_EQ(chdir(previous), 0);
}

// A folder an installed package laid out is never written, whoever runs the program (the
// superuser writes it as well as its owner): the choice is kept as this user's links.
TEST_F(EditorSel, AProgramFolderOfAnInstalledPackageIsLeftAloneWhoeverRunsTheProgram)
{
    const std::string recorder = WriteRecorder("bin/editor");
    const std::string p = CopiesIn(dir.MakeDir("program"), {{"SFEditor.dll", "SFEditor.dll"}, {"SFVim.dll", "SFVim.dll"}});
    // The database lists the folder and SFEditor.dll but not SFVim.dll, and yet neither file may
    // be renamed. The folder is writable here, so only the package entry can hold the switch back.
    SetPackageDatabase(WritePackageDatabase(dir, "dpkg", "sifton", {"/usr", p, p + "/SFEditor.dll"}));
    const ino_t builtIn = Inode(p + "/SFEditor.dll"), vim = Inode(p + "/SFVim.dll");
    StoreEditor(BuiltIn, "");
    const std::string user = PerUserEditorFolder();

    EXPECT_TRUE(Switch(::Vim, recorder));
    EXPECT_EQ(Inode(p + "/SFEditor.dll"), builtIn);
    EXPECT_EQ(Inode(p + "/SFVim.dll"), vim);
    EXPECT_FALSE(std::filesystem::exists(p + "/BltinEd.dll"));
    EXPECT_EQ(RealPath(FindEditorLibrary(kActiveEditorLibrary)), p + "/SFVim.dll");

    EXPECT_TRUE(Switch(BuiltIn, ""));
    // The list was not cleared after the first switch, so this counts both: one message from
    // choosing Vim and none from the way back.
    EXPECT_EQ(boxes.Count(), 1u) << "only the message about the VIM automation server";
    EXPECT_EQ(RealPath(FindEditorLibrary(kActiveEditorLibrary)), p + "/SFEditor.dll");
    EXPECT_EQ(Inode(p + "/SFEditor.dll"), builtIn);
    EXPECT_EQ(Inode(p + "/SFVim.dll"), vim);
    // TearDown does not touch this setting, so the test has to put it back for those that follow.
    SetPackageDatabase("");
}

TEST_F(EditorSel, TheDialogSaysWhatIsMissingAndStaysOpen)
{
    const std::string recorder = WriteRecorder("bin/editor");
    CopiesIn(dir.MakeDir("program"), {{"SFEditor.dll", "SFEditor.dll"}, {"SFLemmy.dll", "SFLemmy.dll"}});
    StoreEditor(BuiltIn, "");
    struct Case {
        const char* name;
        int kind;
        std::string alternateName, path;
        std::vector<std::string> messages;
    };
    // The first three cases break one condition each: no name, no path, a path that leads nowhere.
    // Lemmy collects two messages, one because its program cannot be looked up and one because the
    // path is still empty at OK.
    const std::vector<Case> cases = {
        {"other without a name", Other, "", recorder,
         {"Please supply a name for the alternate editor (e.g CodeWright). This name will be used by Sifton in "
          "messages"}},
        {"no path", Other, "Tool", "",
         {"A default editor has been chosen, but no path to the executable has been supplied. Please supply one"}},
        {"a path that is not there", Other, "Tool", dir / "gone", {"The path to the editor is invalid"}},
        {"lemmy not registered", Lemmy, "", "",
         {"Sorry, Sifton cannot find the path to the Lemmy executable.\nPlease navigate to it with the browse button",
          "A default editor has been chosen, but no path to the executable has been supplied. Please supply one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        // Each case gets a new dialog, so text typed for one does not reach the next.
        auto dialog = Dialog();
        Choose(*dialog, c.kind);
        if (c.kind == Other)
            TypePath(dialog->edAltEditor, c.alternateName);
        TypePath(dialog->edEditorPath, c.path);
        dialog->btnOK->click();
        EXPECT_EQ(boxes.Texts(), c.messages);
        EXPECT_TRUE(dialog->isVisible());
    }
    // An editor whose library is missing is not taken: the choice goes back to the one before.
    boxes.Clear();
    auto dialog = Dialog();
    // With the stored built-in editor shown and nothing changed, there is nothing to confirm and
    // no path to enter.
    EXPECT_FALSE(dialog->btnOK->isEnabled());
    EXPECT_FALSE(dialog->edEditorPath->isEnabled());
    // The program folder holds only the built-in and Lemmy libraries, so WinEdit has none to
    // switch to.
    Choose(*dialog, WinEdit);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0].rfind("Cannot find the WinEdit DLL (SFWinEdt.dll) on the path. You need this DLL to "
                                     "activate WinEdit from Sifton. It may be ordered from Marrowby Pty Ltd. If you "
                                     "already have it, please move it into the same directory as Sifton, and try "
                                     "again.",
                                     0),
              0u)
        << boxes.Texts()[0];
    // The index is one lower than the kind. The visible button and the dialog's own record of the
    // choice both have to go back, or OK would store a kind the user does not see.
    EXPECT_EQ(dialog->ItemIndex(), BuiltIn - 1);
    EXPECT_EQ(dialog->chosenKind, BuiltIn);
}

TEST_F(EditorSel, VimIsFoundThroughItsRegistrationInTheSystemHive)
{
    // The build registers no editor of the machine it ran on: editors are looked for at run time.
    const std::string builtHive = ReadFileBytes(std::string(SIFTON_BUILD_DIR) + "/system.reg");
    EXPECT_EQ(builtHive.find("Vim.Application"), std::string::npos) << builtHive;
    EXPECT_EQ(builtHive.find("App Paths"), std::string::npos) << builtHive;

    // The registration is followed in two steps: Vim.Application gives a class id, and the
    // LocalServer32 entry under that id gives the program.
    dir.Write("system.reg", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Vim.Application\\CLSID]\n@=\"{0F0BFAE1-4C90-11D1-82D7-"
                            "0004AC368519}\"\n\n[HKEY_CLASSES_ROOT\\CLSID\\{0F0BFAE1-4C90-11D1-82D7-0004AC368519}\\"
                            "LocalServer32]\n@=\"/opt/vim/bin/vim\"\n");
    // SetUp named these files before the hive was written, so they are named again now that it has
    // its content.
    UseRegistryFiles(dir / "config/Marrowby/user.reg", dir / "system.reg");
    CopiesIn(dir.MakeDir("program"), {{"SFEditor.dll", "SFEditor.dll"}, {"SFVim.dll", "SFVim.dll"}});
    StoreEditor(BuiltIn, "");
    auto dialog = Dialog();
    Choose(*dialog, ::Vim);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
    // The path comes from the hive as it stands; the test puts no program there.
    EXPECT_EQ(dialog->edEditorPath->text().toStdString(), "/opt/vim/bin/vim");
    EXPECT_TRUE(dialog->btnOK->isEnabled());
}

// Without a registration the dialog looks for a Vim on the PATH when it runs, the graphical
// one first.
TEST_F(EditorSel, AVimOnThePathIsFoundWhenTheDialogRuns)
{
    CopiesIn(dir.MakeDir("program"), {{"SFEditor.dll", "SFEditor.dll"}, {"SFVim.dll", "SFVim.dll"}});
    StoreEditor(BuiltIn, "");
    const std::string vim = WriteRecorder("path/vim");
    for (const bool graphical : {false, true}) {
        SCOPED_TRACE(graphical ? "gvim and vim" : "vim alone");
        // gvim is added only in the second round, next to the vim that stays. Had the first lookup
        // been remembered, the second dialog would still show vim.
        const std::string expected = graphical ? WriteRecorder("path/gvim") : vim;
        auto dialog = Dialog();
        Choose(*dialog, ::Vim);
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
        EXPECT_EQ(dialog->edEditorPath->text().toStdString(), expected);
    }
}

TEST_F(EditorSel, SwitchingAwayFromALoadedLibraryAsksForARestart)
{
    const std::string recorder = WriteRecorder("bin/editor");
    // Lemmy's library already has the active name and matches the stored kind, so the opening
    // below brings no message about a mismatch.
    const std::string p = CopiesIn(dir.MakeDir("program"), {{"SFEditor.dll", "SFLemmy.dll"}, {"SFVim.dll", "SFVim.dll"}});
    const std::string file = dir.Write("f.txt", "x\n");
    StoreEditor(Lemmy, recorder);
    // Opens a file only to get the library loaded, since the restart message depends on that.
    OpenInEditor(nullptr, file.c_str(), "x", 0, 1, 0, 1, 0);
    EXPECT_EQ(RecordedArguments(recorder), (std::vector<std::string>{recorder, "+1", file}));
    ASSERT_TRUE(EditorLibraryHeld());

    boxes.Clear();
    EXPECT_TRUE(Switch(::Vim, recorder));
    // The first message comes from choosing Vim, the second from switching while a library was in
    // use.
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{VimMessage(), "You must quit Sifton and restart for the changes to take effect"}));
    EXPECT_FALSE(EditorLibraryHeld());
    // The files are switched even though the library was loaded: Lemmy's is back under its own
    // name, ready for the next start.
    EXPECT_TRUE(std::filesystem::exists(p + "/SFLemmy.dll"));

    boxes.Clear();
    // The active name now leads to Vim's library, but it is not bound in the same session; the
    // user is told to restart and no editor is opened.
    OpenInEditor(nullptr, file.c_str(), "x", 0, 1, 0, 1, 0);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The default editor DLL has been unloaded. Have you selected a "
                                                      "different editor during this session?\n****Please shut down "
                                                      "Sifton and restart it"});
    EXPECT_FALSE(EditorLibraryHeld());
}

TEST_F(EditorSel, NoEditorAndOtherTakeEffectAtOnceWithoutRenaming)
{
    const std::string recorder = WriteRecorder("bin/editor");
    const std::string p = CopiesIn(dir.MakeDir("program"), {{"SFEditor.dll", "SFEditor.dll"}});
    StoreEditor(NoEditor, "");
    auto dialog = Dialog();
    EXPECT_FALSE(dialog->chkEditorSel->isChecked());
    EXPECT_FALSE(dialog->radgrpEditors->isEnabled());
    // The editors are disabled while no editor is stored, and click() does nothing on a disabled
    // button, so the box has to be ticked before Choose.
    dialog->chkEditorSel->click();
    Choose(*dialog, Other);
    EXPECT_TRUE(dialog->edAltEditor->isVisible());
    TypePath(dialog->edAltEditor, "Tool");
    TypePath(dialog->edEditorPath, recorder);
    dialog->btnOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Texts()[0];
    // The stored values are read back, which shows that the choice holds at once and without the
    // restart message.
    EXPECT_EQ(ReadEditorKind(false), Other);
    EXPECT_EQ(std::string(AlternateEditorName(false)), "Tool");
    // Other starts its program without a library, so the active one keeps its name and nothing is
    // loaded.
    EXPECT_TRUE(std::filesystem::exists(p + "/SFEditor.dll"));
    EXPECT_FALSE(EditorLibraryHeld());
}

}  // namespace
