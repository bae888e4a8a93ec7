// The reference of every dialog of the add-in, as velmora shows it: for each form its
// caption, each control with its kind and caption (or first value), whether it starts
// hidden or disabled, and what each button does. It is built from the forms themselves,
// so that app/DIALOGS.md (written from it and compared with it by a test) stays true when
// a form changes; a button that has no line saying what it does is an error.
//
// Not thread-safe: forms are made on the UI thread.
#pragma once

#include <string>
#include <vector>

namespace velmora_app {

// The reference as Markdown.
std::string DialogReference();

// The buttons ("FForm.cmdName") that have no line saying what they do, and the lines
// that name no button of any form: both empty when the reference is complete.
std::vector<std::string> UndescribedButtons();
std::vector<std::string> DescriptionsWithoutButton();

}  // namespace velmora_app
