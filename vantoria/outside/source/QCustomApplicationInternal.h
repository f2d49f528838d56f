// The message box the application object registers as the base library's graphical prompt.
// Internal to the library.
#pragma once

namespace CorvelQt::_internal {

// The message box behind the base library's graphical prompt: one button per label; the
// index of the one clicked (0 when the box is closed otherwise).
int showAlert(const char* title, const char* text, const char* const* choices, int numChoices);

}  // namespace CorvelQt::_internal
