// The window's fixed facts, shared by every face of it (Qt, Win32): sizes
// and designed place, captions, the model codes and where they go, the
// delay's range, and the names, sections and defaults of the saved
// settings. The model codes and the delay's range and default are the
// protocol's (link/protocol.h); the procedure's pauses and status texts
// are the computer-type change's own (procedures/model_change.h).
#pragma once

#include <cstdint>

#include "link/protocol.h"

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
using protocol::kModelAddress;
using protocol::kModelGekko;
using protocol::kModelVyper;
inline constexpr int kGekkoIndex = 0;
inline constexpr int kVyperIndex = 1;
inline constexpr int kNothingSelected = -1;
using protocol::kDelayDefault;
using protocol::kDelayMax;
using protocol::kDelayMin;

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
