// What the simulate mode's tests need from the system they run on: a pipe
// of C runtime descriptors, and environment variables set for the process.
#pragma once

namespace zephalchk::test {

// fds[0] reads what fds[1] takes; false when no pipe could be had.
bool MakePipe(int fds[2]);
void SetVariable(const char* name, const char* value);
void UnsetVariable(const char* name);

}  // namespace zephalchk::test
