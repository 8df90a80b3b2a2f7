// The client's start, before its main window is made: the application's title and the start-up
// resources (the program's five cursors, its bitmaps and, on an 8-bit display, its palette).
#pragma once

#include <memory>

class TApplication;
class TStartupResources;

// Initializes the application, names it "Quillon Client" and runs the start-up step; the
// resources it gives are kept until the program ends.
std::unique_ptr<TStartupResources> StartClient(TApplication& Application);
