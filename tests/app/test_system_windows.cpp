#include "app/test_system.h"

#include <cstdlib>

namespace zephalchk::test {

void SetVariable(const char* name, const char* value) { _putenv_s(name, value); }
// The C runtime removes a variable set empty.
void UnsetVariable(const char* name) { _putenv_s(name, ""); }

}  // namespace zephalchk::test
