// What the simulate mode's tests need from the system they run on:
// environment variables set for the process.
#pragma once

namespace zephalchk::test {

void SetVariable(const char* name, const char* value);
void UnsetVariable(const char* name);

}  // namespace zephalchk::test
