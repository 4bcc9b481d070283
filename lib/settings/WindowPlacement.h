#pragma once
// A window's kept placement: the 44-byte placement record of the Windows API (normal rectangle,
// minimised and maximised positions, show state), stored per user as the binary value
// "WindowPlacement" in a key below the settings root. The record knows nothing of the window
// system; a PlacementWindow reads and applies it for a real window.

#include <cstdint>
#include <optional>
#include <string>

struct PlacementPoint {
    std::int32_t x;
    std::int32_t y;
};

struct PlacementRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// The platform's placement record, field for field.
struct tagWINDOWPLACEMENT {
    std::uint32_t length;
    std::uint32_t flags;
    std::uint32_t showCmd;
    PlacementPoint ptMinPosition;
    PlacementPoint ptMaxPosition;
    PlacementRect rcNormalPosition;
};

// Show commands and placement flags with their Windows values.
enum : std::uint32_t {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_MINIMIZE = 6,
    SW_SHOWMINNOACTIVE = 7,
    SW_RESTORE = 9,
    SW_SHOWDEFAULT = 10,
    WPF_SETMINPOSITION = 1,
    WPF_RESTORETOMAXIMIZED = 2,
};

// Size of the stored record: eleven 32-bit fields.
constexpr std::uint32_t kPlacementSize = 44;

// The stored form: eleven 32-bit little-endian numbers in field order.
void EncodePlacement(const tagWINDOWPLACEMENT& record, std::uint8_t (&bytes)[kPlacementSize]);
void DecodePlacement(const std::uint8_t (&bytes)[kPlacementSize], tagWINDOWPLACEMENT& record);

// True when the show command starts a window minimised (SW_SHOWMINIMIZED, SW_MINIMIZE,
// SW_SHOWMINNOACTIVE).
bool IsMinimizedShowCommand(std::uint32_t showCmd);

// The window whose placement is kept, as the window system sees it.
class PlacementWindow {
public:
    virtual ~PlacementWindow() = default;
    // Fills flags, showCmd, the minimised and maximised positions and the normal rectangle
    // with the window's present placement.
    virtual void ReadPlacement(tagWINDOWPLACEMENT& record) const = 0;
    // Gives the window the record's placement. A placement that the window system would refuse
    // (an empty rectangle, one on no screen) is ignored without a message.
    virtual void ApplyPlacement(const tagWINDOWPLACEMENT& record) = 0;
    // True for a window that has a parent window.
    virtual bool HasParent() const = 0;
};

class WWindowPlacement : public tagWINDOWPLACEMENT {
public:
    // Loads the placement stored under `keyName`, or, when there is none, takes the window's
    // current one limited to a 640 by 480 screen. Does not apply it. With a null key name the
    // record stays unfilled and nothing is ever stored.
    WWindowPlacement(PlacementWindow* window, const char* keyName);
    // Save() unless the placement has been written already.
    virtual ~WWindowPlacement();
    WWindowPlacement(const WWindowPlacement&) = delete;
    WWindowPlacement& operator=(const WWindowPlacement&) = delete;

    // Keeps a copy of `text` (null: no key). On allocation failure it tells the user
    // "Out of memory!" and the key stays null.
    void SetKeyName(const char* text);
    // Takes the window's present placement; for a window without a parent the
    // WPF_SETMINPOSITION flag is cleared.
    void ReadCurrent();
    // Gives the window the placement held in the record.
    void Apply();
    // ReadCurrent(), then Write().
    void Save();
    // Writes the record as it is into "WindowPlacement" of the key (opened or created with full
    // access) and marks the placement saved, even when the key could not be opened.
    void Write();

    // The registry key relative to the settings root, or null.
    const char* KeyName() const { return keyName ? keyName->c_str() : nullptr; }
    // True when the stored placement was found at construction.
    bool Loaded() const { return loaded; }

    PlacementWindow* window;
    bool saved = false;  // the placement has been written

private:
    void Load();
    void LimitToSmallScreen();

    std::optional<std::string> keyName;
    bool loaded = false;
};
