/*
 * Builds the whole resource script as one string and writes no file itself. ResourceScript puts
 * down the fixed head, the icon, bitmap and string entries, then has DialogResource turn each of
 * the two dialog templates into a DIALOGEX block. There every control becomes one CONTROL line,
 * for which ClassOf picks window class and style and Quoted makes text fit for a literal. The
 * output depends only on the templates, ids and texts, so the same input gives the same script.
 */
#include "resource_script.h"

#include <string_view>

#include "control_ids.h"
#include "dialog_template.h"
#include "resource_ids.h"
#include "texts.h"

namespace zephalchk {

namespace {

// A string literal of the script: quotes doubled, line breaks and
// backslashes escaped.
std::string Quoted(std::string_view text) {
    // One pass over the source characters, so a backslash added for a line break is not escaped
    // again. The text a"b comes out as "a""b" with its outer quotes.
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += "\"\"";
        else if (c == '\n') quoted += "\\n";
        else if (c == '\\') quoted += "\\\\";
        else quoted += c;
    }
    return quoted + '"';
}

// The class name is kept bare and quoted by DialogResource; the style is script text made of flag
// names, not a number.
struct ControlClass {
    const char* windowClass;
    std::string style;
};

// The value of firstRadio matters only for radio buttons; other kinds ignore it.
ControlClass ClassOf(const ControlTemplate& control, bool firstRadio) {
    const std::string tabStop = IsTabStop(control.kind) ? " | WS_TABSTOP" : "";
    // Serves horizontal sliders only; a vertical one needs TBS_RIGHT in place of TBS_BOTTOM and
    // chooses for itself below.
    const char* ticks = control.ticksBothSides ? "TBS_BOTH" : "TBS_BOTTOM";
    switch (control.kind) {
    case ControlKind::GroupBox: return {"Button", "BS_GROUPBOX"};
    case ControlKind::PushButton: return {"Button", "BS_PUSHBUTTON" + tabStop};
    case ControlKind::DefaultPushButton: return {"Button", "BS_DEFPUSHBUTTON" + tabStop};
    case ControlKind::CheckBox: return {"Button", "BS_AUTOCHECKBOX" + tabStop};
    // The dialog's radio buttons are one group, begun by the first of them:
    // checking one clears the others.
    case ControlKind::RadioButton:
        return {"Button", std::string("BS_AUTORADIOBUTTON") + (firstRadio ? " | WS_GROUP" : "") + tabStop};
    case ControlKind::Edit: return {"Edit", "ES_AUTOHSCROLL | WS_BORDER" + tabStop};
    case ControlKind::SliderHorizontal:
        return {"msctls_trackbar32", std::string("TBS_HORZ | TBS_AUTOTICKS | ") + ticks + tabStop};
    case ControlKind::SliderVertical:
        return {"msctls_trackbar32", std::string("TBS_VERT | TBS_AUTOTICKS | ") +
                                         (control.ticksBothSides ? "TBS_BOTH" : "TBS_RIGHT") + tabStop};
    case ControlKind::CenteredText: return {"Static", "SS_CENTER"};
    case ControlKind::Icon: return {"Static", "SS_ICON"};
    }
    // A kind without a case above ends here as a plain static control; style 0 is SS_LEFT,
    // left-aligned text.
    return {"Static", "0"};
}

std::string DialogResource(int resourceId, const DialogTemplate& dialog) {
    std::string script = std::to_string(resourceId) + " DIALOGEX 0, 0, " + std::to_string(dialog.width) + ", " +
                         std::to_string(dialog.height) + "\n";
    script += "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | ";
    // Both branches finish the STYLE line begun above, so each must end in a line break; the main
    // window's adds an EXSTYLE line.
    script += dialog.mainWindow ? "WS_VISIBLE | WS_CAPTION | WS_SYSMENU\nEXSTYLE WS_EX_APPWINDOW\n"
                                : "WS_CAPTION | WS_SYSMENU\n";
    script += "CAPTION " + Quoted(dialog.caption) + "\n";
    script += "FONT " + std::to_string(dialog.fontPoints) + ", " + Quoted(dialog.fontName) + ", 0, 0, 0x1\n";
    script += "BEGIN\n";
    bool radioSeen = false;
    for (const ControlTemplate& control : dialog.controls) {
        // Worked out before radioSeen is updated; the other way round no button would count as the
        // first and none would get WS_GROUP.
        const bool firstRadio = control.kind == ControlKind::RadioButton && !radioSeen;
        radioSeen = radioSeen || control.kind == ControlKind::RadioButton;
        const ControlClass cls = ClassOf(control, firstRadio);
        // An icon control names its icon by resource id instead of a text.
        const std::string text =
            control.kind == ControlKind::Icon ? std::to_string(kResourceIcon) : Quoted(control.caption);
        script += "    CONTROL " + text + ", " + std::to_string(control.id) + ", " + Quoted(cls.windowClass) + ", " +
                  cls.style + ", " + std::to_string(control.place.x) + ", " + std::to_string(control.place.y) + ", " +
                  std::to_string(control.place.width) + ", " + std::to_string(control.place.height) + "\n";
    }
    script += "END\n";
    return script;
}

}  // namespace

std::string ResourceScript() {
    std::string script =
        "// The panel check's Windows resources. Made from the dialog templates\n"
        "// of app/logic by zephalchk_make_resource_script; edit those, not this.\n"
        "#include <windows.h>\n"
        "#include <commctrl.h>\n"
        "\n";
    // The same constant is written into icon controls by DialogResource, so the icon and its users
    // keep one id.
    script += std::to_string(kResourceIcon) + " ICON \"zephalchk.ico\"\n";
    script += std::to_string(LampStripResource(LampSet::Grey)) + " BITMAP \"lamps-grey.bmp\"\n";
    script += std::to_string(LampStripResource(LampSet::Dark)) + " BITMAP \"lamps-dark.bmp\"\n";
    script += std::to_string(LampStripResource(LampSet::Lit)) + " BITMAP \"lamps-lit.bmp\"\n";
    script += "\nSTRINGTABLE\nBEGIN\n    " + std::to_string(kResourceAboutMenuText) + " " + Quoted(kAboutMenuText) +
              "\nEND\n\n";
    script += DialogResource(kResourceAboutDialog, AboutDialogTemplate());
    script += "\n";
    script += DialogResource(kResourceMainDialog, MainDialogTemplate());
    return script;
}

}  // namespace zephalchk
