/*
 * Changes the test process's environment through POSIX setenv, overwriting existing values, and
 * unsetenv.
 */
#include "app/test_system.h"

#include <cstdlib>

namespace zephalchk::test {

void SetVariable(const char* name, const char* value) { setenv(name, value, 1); }
void UnsetVariable(const char* name) { unsetenv(name); }

}  // namespace zephalchk::test
