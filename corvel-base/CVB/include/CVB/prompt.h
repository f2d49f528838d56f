/// \file
/// Asking the user to pick one of a few labelled choices, as a graphical alert or as a text
/// prompt on the console. On this system the alert is whatever the host registers (the
/// launcher registers one run on its GUI thread); without one the console answers.
/// \ingroup system
#pragma once

#include <functional>
#include <string>

namespace CVB {

/// Shows title and text with one button per label; returns the index of the button clicked.
using GuiAlertFn = std::function<int(const char* title, const char* text, const char* const* choices, int numChoices)>;
/// Runs task on the GUI thread and returns once it has run (directly when already there).
using MainThreadRunner = std::function<void(const std::function<void()>& task)>;

/// Registers the host's alert; a null runner calls it on the caller's thread, a null alert
/// sends the graphical prompt back to the console.
void setGuiAlert(GuiAlertFn alert, MainThreadRunner runner);

/// The 0-based index of the label chosen. The text form offers at most the first ten labels
/// and answers 0 once standard input is at its end.
int prompt(const char* windowTitle, const char* promptText, const char* const* choices, int numChoices,
           bool useGui);
/// A prompt with the single choice "Ok", asked graphically.
void msgBox(const std::string& message, const std::string& title);

}  // namespace CVB

/// The graphical prompt: null labels are left out; returns the index among those shown.
int prompt_cocoa(const char* windowTitle, const char* promptText, const char* const* choices, int numChoices);
