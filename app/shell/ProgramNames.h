#pragma once

namespace paneprobe {

// The names the desktop knows the program by.
namespace ProgramNames {

// Sets the application's name, its display name (which Qt adds to every
// window title, as in "Settings — Paneprobe") and its desktop entry's name.
void install();

} // namespace ProgramNames

} // namespace paneprobe
