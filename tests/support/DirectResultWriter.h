// A direct writer of result records, the reference for the engine's own writer.
#pragma once

#include <cstdint>

#include "markup/ResultLog.h"
#include "platform/ComTypes.h"

namespace zeb::test {

// The engine's WriteResultRecord, made by string operations.
void AppendResultDirect(ZString& log, const ZChar* name, uint32_t flags, const ResultArgs& args);

}  // namespace zeb::test
