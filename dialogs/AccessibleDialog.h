#pragma once

// The program's own dialogs are plain windows to Qt, which screen readers are told of as a
// "filler": they then do not announce them as dialogs when they open. Once installed, the save
// dialog, the file-exists prompt and the about box speak as dialogs, under their titles.
namespace AccessibleDialog {

// Once per program is enough; each dialog calls it as it is made.
void install();

}
