// The window runtime: everything the game calls, the services (services_api.h) included.
// Windows are named by their template's name ("HallWindow"), controls by their unit name
// ("按钮EX1"). Texts are UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/property.h"
#include "kit/template.h"
#include "runtime/services_api.h"

namespace tw {

using WindowId = std::string_view;

// ---- Start and end of the program ------------------------------------------------------------

// Supplies the program's built-in window templates.
using TemplateSource = std::vector<WindowTemplate> (*)();

// Initialises the runtime: fixes the run directory (the executable's folder), makes it the
// current directory and takes it for this copy of the game alone, opens the display backend and
// loads the window templates. Any failure ends the program through FatalError, and so does a
// folder another copy plays from. The icon (PNG bytes that outlive the program's windows) is
// what a taskbar shows for every window.
void RuntimeInit(TemplateSource templates, std::span<const std::uint8_t> icon = {});
// Routines run once each, in order of registration, when the program ends normally.
void RegisterExitRoutine(void (*routine)());
void RunExitRoutines();
// Loads the first window: built from its template, centred, shown, not modal. Fatal on failure.
void LoadFirstWindow(WindowId window);
// Dispatches window messages until no window is loaded.
void RunMessageLoop();
// Shows one error box with the message (where a display exists), writes it to stderr and ends
// the process with exit code -1. Exit routines do not run.
[[noreturn]] void FatalError(std::string_view message);

// ---- Windows ---------------------------------------------------------------------------------

// Loads a window. A window that is not loaded is built from its template, its Created handler
// runs inside this call, then it is shown centred. A modal load disables every other loaded
// window, runs a nested message loop until the window is destroyed and gives them back their
// earlier state. An already loaded window is only restored or activated (no Created). Returns
// false when no template of that name exists.
bool LoadWindow(WindowId window, WindowId parent = {}, bool modal = false);
// Flags the window as closing and posts its destruction, served by the next dispatch.
void DestroyWindowDeferred(WindowId window);
bool IsWindowLoaded(WindowId window);

// ---- Control properties ----------------------------------------------------------------------

std::string AsText(const PropertyValue& value);  // numbers in decimal, logicals as "1"/"0"
int AsInt(const PropertyValue& value);           // texts through ToInt, logicals as 1/0
bool AsBool(const PropertyValue& value);         // true exactly when the value is 1
Bytes AsBytes(const PropertyValue& value);

// Reads and writes one property of one control of a loaded window. Addressed to a window that
// is not loaded they do nothing (a read gives an empty text). A written value is first made the
// kind the property holds (KindOf) by the conversions above, so a text written to a bar reads
// as ToInt reads it. An unknown control or a property its kind lacks fails loudly (FatalError)
// in checked builds.
PropertyValue ReadProperty(WindowId window, std::string_view control, Property property);
void WriteProperty(WindowId window, std::string_view control, Property property,
                   PropertyValue value);

// ---- Messages and waiting --------------------------------------------------------------------

// An OK box without an owner, modal for the whole program: no window takes input while it is
// open. Returns when the player closes it (1, for OK).
int ShowMessageBox(std::string_view text, int flags, std::string_view title);
// Returns at once for 0 or less; otherwise dispatches every message but the quit request until
// the tick count has passed start + milliseconds.
void DelayPumpingEvents(int milliseconds);
// How deep waits may nest. Every press handled inside a wait runs its handler there, and a
// handler that waits nests one wait deeper; a press that comes while this many waits are under
// way, one inside another, is taken as a press on a disabled control and starts nothing. The
// battle's attack waits about 1.5 s, so eight nested attacks keep the battle busy at most about
// 12 s after the last press and keep the stack small, while a quick player still gets every
// press of a short burst as an exchange of its own. Message boxes and the title bar's buttons
// are not held: they run no handler that waits.
inline constexpr int kMaxNestedWaits = 8;

}  // namespace tw
