#include "app/test_system.h"

#include <fcntl.h>
#include <io.h>

#include <cstdlib>

namespace zephalchk::test {

bool MakePipe(int fds[2]) { return _pipe(fds, 65536, _O_BINARY) == 0; }
void SetVariable(const char* name, const char* value) { _putenv_s(name, value); }
// The C runtime removes a variable set empty.
void UnsetVariable(const char* name) { _putenv_s(name, ""); }

}  // namespace zephalchk::test
