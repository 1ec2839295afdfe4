#pragma once
// Registers the game's component and record types with the field registry (platform/fields.h), after the
// engine's own. Call once before loading content (the runner, the window, the content checker and tests do);
// calling again does nothing.
void RegisterGameTypes();
