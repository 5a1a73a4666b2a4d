// One running instance per user. The first start holds a lock named after the
// program's code name and listens on a local socket beside it; a later start
// finds the lock taken, asks the first one to restore and raise its window,
// and is told to end.
#pragma once

// Answers true when this process is the one instance and may run; false when
// another instance runs (it has been asked to come forward). When no lock can
// be made at all the program runs, since refusing to start would be worse.
bool PlatInstanceAcquire(const char* codeName);
// Gives the lock up and stops listening.
void PlatInstanceRelease();
