// Standard output and error of a program without a console window of its
// own: what was redirected stays so; otherwise, when the program was started
// from a console, the streams go to that console; otherwise nowhere.
#pragma once

#include <string>

namespace zephalchk {

// Connects the C streams (and descriptors 1 and 2) as said above. True when
// standard output then reaches somewhere.
bool ConnectStandardStreams();

// Says `text` on standard output (`error`: standard error) when it reaches
// somewhere, else in a message box.
void Say(const std::string& text, bool error);

// Runs `handler` on Ctrl-C or Ctrl-Break in the console the program was
// started from (on a thread of the system's: it may only post).
void OnConsoleInterrupt(void (*handler)());

}  // namespace zephalchk
