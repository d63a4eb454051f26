// Writes the panel check's Windows resource script to standard output. The
// script is kept in the repository as app/win32/zephalchk.rc; after changing
// a dialog template, write it again:
//
//   cmake --build BUILD --target zephalchk_make_resource_script
//   BUILD/app/zephalchk_make_resource_script > app/win32/zephalchk.rc
#include <cstdio>

#include "resource_script.h"

int main() {
    const std::string script = zephalchk::ResourceScript();
    return std::fwrite(script.data(), 1, script.size(), stdout) == script.size() ? 0 : 1;
}
