// The panel check's Windows resource script, made from the dialog templates
// and the resource ids: the two templates as DIALOGEX resources (captions,
// ids, styles, font, places in dialog units), the application icon, the
// three lamp strips as bitmaps and the text of the About command. The
// script kept in app/win32/ is this text; a test holds them the same.
#pragma once

#include <string>

namespace zephalchk {

std::string ResourceScript();

}  // namespace zephalchk
