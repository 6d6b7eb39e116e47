// The window's fixed facts, shared by every face of it (Qt, Win32): sizes
// and designed place, captions, the model codes and where they go, the
// delay's range, the procedure's pauses and status texts, and the names,
// sections and defaults of the saved settings.
#pragma once

#include <cstdint>

namespace tidewren::app {

inline constexpr char kApplicationTitle[] = "Tidewren";

// ---- the window ----
inline constexpr int kClientWidth = 298;  // at 96 dots per inch
inline constexpr int kClientHeight = 223;
inline constexpr int kDesignedLeft = 605;
inline constexpr int kDesignedTop = 321;
inline constexpr int kStatusBarHeight = 19;
inline constexpr int kExecuteWidth = 105;
inline constexpr int kExecuteHeight = 93;
inline constexpr int kExecuteFontPixels = 24;
inline constexpr int kWindowFontPixels = 11;
inline constexpr char kWindowFontFamily[] = "MS Sans Serif";

// ---- captions ----
inline constexpr char kExitCaption[] = "&Exit";
inline constexpr char kExecuteCaption[] = "Do It";
inline constexpr char kModelGroupCaption[] = " Convert to:  ";
inline constexpr char kGekkoCaption[] = "Gekko";
inline constexpr char kVyperCaption[] = "Vyper";
inline constexpr char kPortGroupCaption[] = "  Comm Port Select  ";
inline constexpr char kDelayGroupCaption[] = " Comm Delay ";
inline constexpr char kVersionLabel[] = "V ";
inline constexpr char kMakerLabel[] = "\xC2\xA9 2006 ";  // UTF-8 copyright sign
inline constexpr char kDetailsCaption[] = "&Details";

// ---- the model change ----
inline constexpr std::int32_t kModelAddress = 0x24;
inline constexpr std::int32_t kVyperCode = 0x0A;
inline constexpr std::int32_t kGekkoCode = 0x0D;
inline constexpr int kGekkoIndex = 0;
inline constexpr int kVyperIndex = 1;
inline constexpr int kNothingSelected = -1;
inline constexpr int kDelayMin = 1;
inline constexpr int kDelayMax = 12;
inline constexpr int kDelayDesigned = 6;
inline constexpr int kBeginPauseMs = 750;
inline constexpr int kSetTypePauseMs = 1000;
inline constexpr char kBeginningStatus[] = "Beginning Procedure";
inline constexpr char kSettingTypeStatus[] = "Setting Computer Type";
inline constexpr char kFinishedStatus[] = "Finished";

// ---- saved settings ----
inline constexpr char kSettingsOrganisation[] = "Varnholt";
inline constexpr char kSettingsApplication[] = "Tidewren";
inline constexpr char kTopSection[] = "";
inline constexpr char kFormStateSection[] = "FormState";
inline constexpr char kDelayValue[] = "Delay";
inline constexpr char kDirectionValue[] = "Direction";
inline constexpr char kPortValue[] = "Port";
inline constexpr char kPortDefault[] = "COM1";
inline constexpr char kMaximizedValue[] = "Maximized";
inline constexpr char kLeftValue[] = "Left";
inline constexpr char kTopValue[] = "Top";
inline constexpr char kWidthValue[] = "Width";
inline constexpr char kHeightValue[] = "Height";
inline constexpr char kSavedValue[] = "Saved";

}  // namespace tidewren::app
