#include "app/test_system.h"

#include <unistd.h>

#include <cstdlib>

namespace zephalchk::test {

bool MakePipe(int fds[2]) { return pipe(fds) == 0; }
void SetVariable(const char* name, const char* value) { setenv(name, value, 1); }
void UnsetVariable(const char* name) { unsetenv(name); }

}  // namespace zephalchk::test
