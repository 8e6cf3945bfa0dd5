#pragma once

// Screen readers see the program's painted controls as what they are: a dialog
// panel as a dialog, the styled check box as a check box with its state, a
// text as a static text, the dropdown as a combo box with its choice, and
// the progress control as a slider. Custom
// widgets elsewhere add their own factory beside this one.
namespace AccessibleRoles {

// Once per program; later calls do nothing.
void install();

} // namespace AccessibleRoles
