/*
 * Tests how the debug setting is read, how notes, debug lines and warnings reach the installed
 * sink, and how an unusable QZDEV_VENDOR_ID is reported. The sink and the environment belong to
 * the whole process, so a test that changes either puts it back before it ends. A
 * DiagnosticsCapture collects lines while it is in scope, and the sink that was there before it
 * takes over again afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/debug_log.h"
#include "support/diagnostics_capture.h"
#include "support/test_system.h"
#include "vendor_id.h"

namespace qzdev {
namespace {

TEST(Diagnostics, DebugSettingIsOnOnlyForAValueOtherThanEmptyOrZero) {
    struct Case {
        const char* value;
        bool on;
    };
    // Only the exact text "0" counts as zero: "00" turns the setting on.
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}, {"00", true}};
    for (const Case& c : cases) EXPECT_EQ(DebugSettingOn(c.value), c.on) << (c.value ? c.value : "(unset)");
}

TEST(Diagnostics, ASinkTakesEveryKindOfLineAndTheOneBeforeItComesBack) {
    std::vector<std::string> outer;
    // The sink holds a reference to outer, so the earlier sink must be back before outer is
    // destroyed.
    const DiagnosticSink before =
        SetDiagnosticSink([&](DiagnosticKind, std::string_view line) { outer.emplace_back(line); });
    {
        test::DiagnosticsCapture capture;
        capture.Expect("descriptor rejected");
        capture.Expect("unusable");
        DebugNote("source %s", "kernel");
        DebugLog("descriptor rejected at byte %d", 7);
        Warn("setting %s unusable", "X");
        const auto lines = capture.Lines();
        // Stops the test here on a wrong count, since the lines below index the vector.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].kind, DiagnosticKind::Note);
        EXPECT_EQ(lines[1].text, "descriptor rejected at byte 7");
        EXPECT_EQ(lines[2].kind, DiagnosticKind::Warning);
    }
    DebugLog("after");
    SetDiagnosticSink(before);
    // The three lines logged inside the block went to the capture alone.
    EXPECT_EQ(outer, std::vector<std::string>{"after"});
}

TEST(Diagnostics, UnusableVendorIdSettingIsSaidOncePerValue) {
    const char* saved = std::getenv("QZDEV_VENDOR_ID");
    // Copied because changing the environment can invalidate the pointer getenv returned; after
    // this, saved only tells whether the variable was set.
    const std::string restore = saved ? saved : "";
    test::UnsetVariable("QZDEV_VENDOR_ID");
    // Read while the variable is unset, so this is the fallback that every unusable value must
    // give.
    const uint16_t builtIn = MakerVendorId();
    test::DiagnosticsCapture capture;
    capture.Expect("QZDEV_VENDOR_ID=");
    // Set empty, the variable is gone where the system removes it (Windows):
    // the built-in ID then holds without a word.
    for (const char* value : {"0x12g4", "0x12g4", "wxyz", "0x12g4", ""}) {
        test::SetVariable("QZDEV_VENDOR_ID", value);
        EXPECT_EQ(MakerVendorId(), builtIn) << value;
    }
    test::SetVariable("QZDEV_VENDOR_ID", "1a2b");
    EXPECT_EQ(MakerVendorId(), 0x1A2B);
    if (saved) test::SetVariable("QZDEV_VENDOR_ID", restore.c_str());
    else test::UnsetVariable("QZDEV_VENDOR_ID");

    std::vector<std::string> warnings;
    for (const auto& line : capture.Lines())
        if (line.kind == DiagnosticKind::Warning) warnings.push_back(line.text);
    // A value is named once however often units are identified; a change
    // of value is said again.
    char tail[64];
    std::snprintf(tail, sizeof tail, " is not a 16-bit hex number; using the built-in 0x%04X", builtIn);
    auto warning = [&](const char* value) { return "QZDEV_VENDOR_ID=\"" + std::string(value) + "\"" + tail; };
    // The repeated "0x12g4" gives one warning, "wxyz" the second, and going back to "0x12g4" a
    // third: a value is compared with the one just before it, not with all earlier ones. The
    // usable "1a2b" adds none.
    std::vector<std::string> expected = {warning("0x12g4"), warning("wxyz"), warning("0x12g4")};
    if (test::kEmptyVariablesKept) expected.push_back(warning(""));
    EXPECT_EQ(warnings, expected);
}

}  // namespace
}  // namespace qzdev
