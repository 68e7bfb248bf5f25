// Element paths on the command line: steps separated by '/', each passed to the find slots as it is
// written, and a final "@name" for an attribute.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "component/IZEBXml.h"

namespace zebcli {

struct ElementPath {
    std::vector<ZString> steps;  // each as the library's element search reads it
    ZString attribute;           // from a final "@name", else empty
};

// Splits at the '/' that stand outside brackets and quotes; one leading '/' is dropped, since paths
// always start at the top level. Fails (nullopt) on an empty path or an empty step.
std::optional<ElementPath> ParseElementPath(const std::string& utf8);

// Runs `atLevel` once for each level that holds the last step's elements: every element that each
// leading step finds (slot 8, then 9 with the same step) is stepped into in turn. `atLevel` gets the
// last step, with the cursor at that level and no element current, and returns how many elements it
// handled. Returns the total; the cursor ends at the top level.
uint32_t ForEachLevel(IZEBXml* xml, const ElementPath& path,
                      const std::function<uint32_t(const ZString& step)>& atLevel);

}  // namespace zebcli
