// The program's entry: start-up, the message loop, and shutdown.
#pragma once

// Starts the application, runs it until the main window closes, and returns
// when the message loop ends. The forms are destroyed by DoneApplication.
void TaveloMain();
