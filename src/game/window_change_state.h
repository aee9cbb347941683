// The play state parked on disk across a window-size change, shared by the in-game talk and
// choice scenes: the current game data (with the main talk state) goes to "save\save00.sav" and
// the choice snapshot to "save\save00s.sav" in the user data folder before the change, and both
// come back (files deleted) after it.
#pragma once

class CApp;

// False when a record could not be written; the application's records in memory are then
// what LoadWindowChangeState keeps, so the story goes on where it was.
bool SaveWindowChangeState(CApp* app);
// Reads both records back into the application's current game data and choice snapshot and
// deletes the files. A record whose file was not written or cannot be read keeps the
// application's own record instead of a cleared one.
void LoadWindowChangeState(CApp* app, bool saved);
