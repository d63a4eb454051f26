/*
 * Hands trace text straight to the platform layer, with no buffer or lock here.
 */
#include "io/trace_writer.h"

#include "platform/standard_output.h"

namespace qzdev {

void WriteTrace(std::string_view text) { platform::WriteStandardOutput(text); }

}  // namespace qzdev
