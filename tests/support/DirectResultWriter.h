// A direct writer of result records, the reference for the engine's own writer.
#pragma once

#include <cstdint>

#include "platform/ComTypes.h"

namespace zeb::test {

void AppendResultDirect(ZString& log, const ZChar* name, const ZChar* value, uint32_t flags, int32_t number,
                        int32_t number2);

}  // namespace zeb::test
